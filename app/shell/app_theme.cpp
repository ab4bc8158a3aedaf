#include "app/shell/app_theme.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QtQuickTemplates2/private/qquicktheme_p.h>

#include <memory>

namespace gridhawk {

QString colourEmojiFamily()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Segoe UI Emoji");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Apple Color Emoji");
#else
    return QStringLiteral("Noto Color Emoji");
#endif
}

QStringList familiesWithColourEmoji(const QFont& font)
{
    // The resolved family, not the requested one: a generic name such as "Sans Serif" is no
    // family of the font database, and the emoji font after it would become the text font.
    const QString text = QFontInfo(font).family();
    const QString emoji = colourEmojiFamily();
    if (text == emoji)
        return {emoji};
    return {text, emoji};
}

const QRegularExpression& colourEmojiSequence()
{
    // A selector before a joiner belongs to a joined sequence, which stays whole. Markup
    // characters are never a symbol: the text may be rich.
    static const QRegularExpression sequence(
        QStringLiteral("([0-9#*])\\x{FE0F}?\\x{20E3}|([^\\s0-9#*<>&;\\x{FE0F}\\x{20E3}])\\x{FE0F}(?!\\x{200D})"));
    return sequence;
}

QString emojiInColourFont(const QString& html)
{
    const QString open = QStringLiteral("<span style=\"font-family:'%1'\">").arg(colourEmojiFamily());
    const QString close = QStringLiteral("</span>");
    QString out;
    qsizetype from = 0;
    for (auto it = colourEmojiSequence().globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).mid(from, match.capturedStart() - from);
        if (match.hasCaptured(1))
            out += open + match.captured(1) + QChar(0x20E3) + close;
        else
            out += open + match.captured(2) + close + QChar(0xFE0F);
        from = match.capturedEnd();
    }
    out += QStringView(html).mid(from);
    return out;
}

QString plainTextWithColourEmoji(const QString& text)
{
    if (text.isEmpty())
        return {};  // an empty text item, as the plain text would make
    return QStringLiteral("<div style=\"white-space:pre-wrap\">%1</div>").arg(emojiInColourFont(text.toHtmlEscaped()));
}

void applyAppTheme(QQmlEngine& engine)
{
    static bool applied = false;
    if (applied)
        return;
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // Loading the controls once makes the style build its theme, whose fonts are changed below
    // before any control reads them.
    QQmlComponent probe(&engine);
    probe.setData("import QtQml\nimport QtQuick.Controls\nQtObject {}", QUrl());
    std::unique_ptr<QObject> loaded(probe.create());
    QQuickTheme* theme = QQuickTheme::instance();
    if (!theme)
        return;

    // Plain texts (not controls) start from the application's font. Set first: a change of the
    // application's font makes a widgets application hand its font to the theme's scopes again,
    // which would undo the controls' fonts below.
    QFont appFont = QGuiApplication::font();
    appFont.setFamilies(familiesWithColourEmoji(appFont));
    QGuiApplication::setFont(appFont);

    for (int scope = QQuickTheme::System; scope <= QQuickTheme::Tumbler; ++scope) {
        QFont font = QQuickTheme::font(static_cast<QQuickTheme::Scope>(scope));
        font.setCapitalization(QFont::MixedCase);
        font.setFamilies(familiesWithColourEmoji(font));
        theme->setFont(static_cast<QQuickTheme::Scope>(scope), font);
    }
    applied = true;
}

}  // namespace gridhawk
