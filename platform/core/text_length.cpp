#include "platform/core/text_length.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace gridhawk {
namespace {

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Whether [from, to) holds regional indicators only (each one a surrogate pair).
bool onlyRegionalIndicators(const QString& text, qsizetype from, qsizetype to)
{
    if (from == to || (to - from) % 2 != 0)
        return false;
    for (qsizetype i = from; i < to; i += 2) {
        const QChar high = text.at(i);
        const QChar low = text.at(i + 1);
        if (!high.isHighSurrogate() || !low.isLowSurrogate() || !isRegionalIndicator(QChar::surrogateToUcs4(high, low)))
            return false;
    }
    return true;
}

// Whether [from, to) starts with a regional indicator that is not followed by another one.
bool startsWithLoneIndicator(const QString& text, qsizetype from, qsizetype to)
{
    return to - from > 2 && onlyRegionalIndicators(text, from, from + 2) && !onlyRegionalIndicators(text, from + 2, qMin(to, from + 4));
}

// Where each user-perceived character of `text` ends. Qt 6.4's boundary finder pairs regional
// indicators wrongly after an emoji ("🏁🇩🇪" is three characters there, "👨‍👩‍👧🇩🇪🇫🇷" pairs
// 🇪 with 🇫), so a run of them is paired here: two by two from the run's start.
QList<qsizetype> characterEnds(const QString& text)
{
    QList<qsizetype> ends;
    qsizetype runStart = -1;  // the run of regional indicators being gathered
    qsizetype runEnd = -1;
    const auto endRun = [&] {
        if (runStart < 0)
            return;
        for (qsizetype pair = runStart + 4; pair <= runEnd; pair += 4)
            ends.append(pair);
        if ((runEnd - runStart) % 4 != 0)
            ends.append(runEnd);
        runStart = -1;
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; start = end, end = finder.toNextBoundary()) {
        if (end == start)
            continue;
        if (onlyRegionalIndicators(text, start, end)) {
            if (runStart < 0)
                runStart = start;
            runEnd = end;
            continue;
        }
        // A lone last indicator of the run pairs with one that starts this character (🇩 🇪‍).
        if (runStart >= 0 && (runEnd - runStart) % 4 == 2 && startsWithLoneIndicator(text, start, end)) {
            runEnd -= 2;
            if (runEnd == runStart)
                runStart = -1;
        }
        endRun();
        ends.append(end);
    }
    endRun();
    return ends;
}

}  // namespace

qsizetype characterCount(const QString& text)
{
    return characterEnds(text).size();
}

QString leftCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    const QList<qsizetype> ends = characterEnds(text);
    return count >= ends.size() ? text : text.left(ends.at(count - 1));
}

qsizetype typedOverflowStart(const QString& text, qsizetype cursor, qsizetype max)
{
    const qsizetype at = qBound<qsizetype>(0, cursor, text.size());
    const QList<qsizetype> ends = characterEnds(text);
    const qsizetype over = ends.size() - max;
    if (over <= 0)
        return at;
    // Step back over whole characters from the last break at or before the cursor. Taking whole
    // characters out can only join the ones on either side (two halves of a flag), never split
    // one, so `over` steps are always enough.
    qsizetype before = 0;  // characters that end at or before the cursor
    while (before < ends.size() && ends.at(before) <= at)
        ++before;
    const qsizetype keep = before - over;
    return keep <= 0 ? 0 : ends.at(keep - 1);
}

qsizetype codePointCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

}  // namespace gridhawk
