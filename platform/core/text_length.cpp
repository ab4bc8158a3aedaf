#include "platform/core/text_length.h"

#include <QList>

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/rbbi.h>
#include <unicode/unistr.h>

namespace gridhawk {
namespace {

// ICU 72's character rules join Indic conjuncts only across marks with a combining class; newer
// Unicode (the server's ICU) joins them across every extending mark and joiner but ZWNJ, and
// across several viramas ("स\uFE0F्क" is one character there). ICU's own rules, so tailored,
// count as the server does; rules that already differ from these lines are used as they are.
icu::BreakIterator* tailoredCharacterIterator(icu::BreakIterator* stock)
{
    auto* ruled = dynamic_cast<icu::RuleBasedBreakIterator*>(stock);
    if (!ruled)
        return stock;
    icu::UnicodeString rules = ruled->getRules();
    const icu::UnicodeString oldExtend(u"$ExtCccZwj=[[\\p{gcb=Extend}-\\p{ccc=0}]\\p{gcb=ZWJ}];");
    const icu::UnicodeString oldConjunct(u"$LinkingConsonant$ExtCccZwj*$Virama$ExtCccZwj*$LinkingConsonant;");
    if (rules.indexOf(oldExtend) < 0 || rules.indexOf(oldConjunct) < 0)
        return stock;
    rules.findAndReplace(oldExtend, icu::UnicodeString(u"$ExtCccZwj=[[\\p{gcb=Extend}\\p{gcb=ZWJ}]-$Virama-[\\u200C]];"));
    rules.findAndReplace(oldConjunct,
                         icu::UnicodeString(u"$LinkingConsonant[$ExtCccZwj$Virama]*$Virama[$ExtCccZwj$Virama]*$LinkingConsonant;"));
    UParseError parseError;
    UErrorCode status = U_ZERO_ERROR;
    auto tailored = std::make_unique<icu::RuleBasedBreakIterator>(rules, parseError, status);
    if (U_FAILURE(status))
        return stock;
    delete stock;
    return tailored.release();
}

// One character iterator per thread: ICU's iterators are not shared between threads, and
// building one reads its rules, which is far dearer than a count.
icu::BreakIterator* characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::BreakIterator* stock = icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
        if (U_FAILURE(status)) {
            delete stock;
            return std::unique_ptr<icu::BreakIterator>();
        }
        return std::unique_ptr<icu::BreakIterator>(tailoredCharacterIterator(stock));
    }();
    return iterator.get();
}

// Where each user-perceived character of `text` ends (UTF-16 offsets). A lone surrogate is a
// character of its own. Without ICU's rules (its data missing), every code point is one.
QList<qsizetype> characterEnds(const QString& text)
{
    QList<qsizetype> ends;
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            ends.append(i + 1);
        }
        return ends;
    }
    // Read-only alias: ICU reads the QString's own UTF-16 without a copy.
    const icu::UnicodeString alias(false, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    iterator->setText(alias);
    iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
        ends.append(end);
    iterator->setText(icu::UnicodeString());  // drop the alias before `text` may go away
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
