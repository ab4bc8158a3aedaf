#pragma once

// Looks at a screen as a user does: grabs the window and checks, for every text item shown, that
// its glyphs stand out from what is around them, that it is drawn as written (no forced capitals)
// and lies on the window, and that no control is covered by another one drawn above it. Long
// scrolling screens are looked at page by page.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace gridhawk::testing {

// What is meant to be faint (or is not judged by its pixels), with the reason. `applies` gets the
// text item and the sweep's name of the screen.
struct SweepException {
    QString reason;
    std::function<bool(QQuickItem* text, const QString& screen)> applies;
};

class ScreenSweep {
public:
    ScreenSweep(QQuickWindow& window, QString screenshotDir);

    void setExceptions(QList<SweepException> exceptions) { m_exceptions = std::move(exceptions); }
    // Markup planted in texts that come from outside (a user's name, a comment, a server's error):
    // a text item holding one must draw it as written, never as markup.
    void setPlantedMarkup(QStringList markup) { m_planted = std::move(markup); }

    // Checks the screen under `roots` (a page, or an open popup's item) and saves its pictures as
    // <name>.png (and <name>_2.png ... for further scroll positions). Every text of `expected` must
    // be shown, character for character, by some text item. Returns what is wrong, one line each.
    QStringList check(const QString& name, const QList<QQuickItem*>& roots, const QStringList& expected = {});

    // The texts seen by the last check, as they read on screen (a text drawn as markup reads as
    // the text its markup makes).
    const QStringList& seenTexts() const { return m_seen; }
    QString screenshotDir() const { return m_dir; }

    // Waits until no image below `roots` is loading and the scene has been drawn again.
    void settle(const QList<QQuickItem*>& roots);

private:
    QImage grab();
    void checkAtPosition(const QString& name, const QList<QQuickItem*>& roots, const QImage& image, QStringList& failures);
    void checkText(const QString& name, QQuickItem* text, const QRectF& rect, const QImage& image, QStringList& failures);
    void checkControls(const QList<QQuickItem*>& roots, QStringList& failures);

    QQuickWindow& m_window;
    QString m_dir;
    QList<SweepException> m_exceptions;
    QStringList m_planted;
    QSet<QPair<QQuickItem*, QString>> m_checked;
    QStringList m_seen;
    QSet<QString> m_reported;
};

}  // namespace gridhawk::testing
