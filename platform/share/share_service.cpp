/*
 * Copies the text to the clipboard and always returns the fixed notice, never the empty
 * share-sheet answer.
 */
#include "platform/share/share_service.h"

#include <QClipboard>
#include <QGuiApplication>

namespace gridhawk {

QString ClipboardShareService::shareText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    return QStringLiteral("Copied to the clipboard, ready to paste and share.");
}

}  // namespace gridhawk
