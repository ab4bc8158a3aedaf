/*
 * Gives the speech folder's path, either the override set by setSpeechFolderPath or a per-user
 * default under the system temporary folder, and makes that folder private on demand.
 * ensurePrivateSpeechFolder checks two levels on Unix when the default is in use, the parent and
 * then the folder itself; with an override, only the last level is checked. Each checked level is
 * made 0700 when missing, must be a directory owned by the current uid, and loses any group or
 * other permission bits. Any failure throws std::runtime_error with a message naming the folder.
 * On Windows the folder is only created.
 */
#include "app/crew_chief/speech_folder.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

#if !defined(Q_OS_WIN)
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gridhawk {

namespace {

// A function-local static, so the override lasts for the whole program; the empty string means the
// default path is used.
QString& folderOverride()
{
    static QString path;
    return path;
}

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

#if !defined(Q_OS_WIN)
// One level of the path: made 0700 when missing; when present it must be a real directory of
// this user that no one else can enter.
void ensurePrivateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted so that a folder that is already there goes on to the ownership and mode
    // checks below instead of failing.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("cannot create the speech folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    // lstat examines a symbolic link itself rather than its target, so a link in the folder's
    // place fails the S_ISDIR test.
    if (::lstat(native.constData(), &info) != 0)
        fail(QStringLiteral("cannot read the speech folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        fail(QStringLiteral("the speech folder %1 is not a directory").arg(path));
    if (info.st_uid != ::getuid())
        fail(QStringLiteral("the speech folder %1 belongs to another user").arg(path));
    // For example, mode 0755 & 077 gives 055, which is not zero, so the folder is changed to 0700;
    // a folder that is already 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        fail(QStringLiteral("the speech folder %1 is open to other users").arg(path));
}
#endif

}  // namespace

QString speechFolderPath()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
#if defined(Q_OS_WIN)
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Gridhawk/speech"));
#else
    return QDir(QDir::tempPath()).filePath(QStringLiteral("gridhawk-%1/speech").arg(::getuid()));
#endif
}

void setSpeechFolderPath(const QString& path)
{
    folderOverride() = path;
}

QString ensurePrivateSpeechFolder()
{
    const QString path = speechFolderPath();
#if defined(Q_OS_WIN)
    if (!QDir().mkpath(path))
        fail(QStringLiteral("cannot create the speech folder %1").arg(path));
#else
    // The default has a parent of its own ("gridhawk-<uid>"), so that parent gets the same checks;
    // an override's parent is only created, with no checks.
    if (folderOverride().isEmpty())
        ensurePrivateDirectory(QFileInfo(path).absolutePath());
    else if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(QStringLiteral("cannot create the speech folder %1").arg(path));
    ensurePrivateDirectory(path);
#endif
    return path;
}

}  // namespace gridhawk
