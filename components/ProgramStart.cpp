/*
 * Decides, for each TStartRequest, between opening a web address, printing through lp, opening a
 * folder, starting an executable detached with its parameters as separate arguments, and handing
 * anything else to the desktop opener. StartProgram first rejects an empty file or an unknown
 * verb. It then resolves the path against the working folder and, when nothing is there, through
 * the executable search path. A given openUrl hook replaces QDesktopServices for every opener
 * call. ProgramStarter holds the replaceable function the components call.
 */
#include "components/ProgramStart.h"

#include "platform/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace vk {

Q_LOGGING_CATEGORY(lcProgramStart, "velmarok.programstart")

std::vector<std::string> SplitParameters(std::string_view line)
{
    // QProcess::splitCommand does the quote grouping. A string_view need not end in a null, so its
    // size is passed explicitly.
    const QStringList parts = QProcess::splitCommand(QString::fromUtf8(line.data(), qsizetype(line.size())));
    std::vector<std::string> out;
    out.reserve(size_t(parts.size()));
    for (const QString& p : parts)
        out.push_back(p.toStdString());
    return out;
}

namespace {

std::string upper(std::string s)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// An address with a scheme of its own ("https://", "mailto:"), not a
// drive-letter path ("C:\..." has a one-letter scheme).
bool isAddress(const std::string& file)
{
    const QUrl url(QString::fromStdString(file), QUrl::StrictMode);
    // "C:\data" parses with the one-letter scheme "c" and a "file:" URL is local, so neither
    // counts as an address.
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

QStringList toList(const std::vector<std::string>& v)
{
    QStringList l;
    for (const std::string& s : v)
        l << QString::fromStdString(s);
    return l;
}

} // namespace

bool StartProgram(const TStartRequest& request, const std::function<bool(const std::string& url)>& openUrlFn)
{
    // Every opener call below goes through this lambda, so a given hook sees each document, folder
    // and address that would otherwise reach the desktop.
    auto openUrl = [&](const QUrl& url) {
        if (openUrlFn)
            return openUrlFn(url.toString().toStdString());
        return QDesktopServices::openUrl(url);
    };
    const std::string verb = upper(request.Verb);
    if (request.File.empty()) {
        qCWarning(lcProgramStart) << "nothing to start: no file";
        return false;
    }
    // The verb is compared after upper(), so "open" and "Open" are accepted; an empty verb means
    // open.
    if (!verb.empty() && verb != "OPEN" && verb != "EXPLORE" && verb != "PRINT") {
        qCWarning(lcProgramStart) << "unknown action" << QString::fromStdString(request.Verb);
        return false;
    }
    if (isAddress(request.File)) {
        const bool ok = openUrl(QUrl(QString::fromStdString(request.File)));
        if (!ok)
            qCWarning(lcProgramStart) << "no opener for" << QString::fromStdString(request.File);
        return ok;
    }

    // Stored names may hold "\"; a relative name is taken from the working
    // folder, as the desktop would.
    const QString folder = QString::fromStdString(ToLocalPath(request.Folder));
    QString path = QString::fromStdString(ToLocalPath(request.File));
    // A name with no slash after ToLocalPath is bare and may later be looked up on the executable
    // search path.
    const bool bare = !path.contains('/');
    QFileInfo info(QDir(folder.isEmpty() ? QDir::currentPath() : folder), path);
    if (!info.exists()) {
        // A bare program name is looked up where programs are; so is one that
        // loading placed in the data folder because no such file was there.
        const QString name = info.fileName();
        const QString data = QDir(QString::fromStdString(ProgramFolder())).absoluteFilePath("Data");
        // The comparison ignores case, so a path placed in <program folder>/Data matches even when
        // the case differs.
        const bool inDataFolder = info.absolutePath().compare(data, Qt::CaseInsensitive) == 0;
        const QString found = bare || inDataFolder ? QStandardPaths::findExecutable(name) : QString();
        if (found.isEmpty()) {
            qCWarning(lcProgramStart) << "not found:" << QString::fromStdString(request.File);
            return false;
        }
        info = QFileInfo(found);
    }
    const QString target = info.absoluteFilePath();
    const std::vector<std::string> args = SplitParameters(request.Parameters);

    if (verb == "PRINT") {
        const QString lp = QStandardPaths::findExecutable("lp");
        if (lp.isEmpty() || !info.isFile()) {
            qCWarning(lcProgramStart) << "cannot print" << target;
            return false;
        }
        // "--" ends lp's options, so a target whose name starts with "-" is printed and not read
        // as an option. Only regular files are printed.
        return QProcess::startDetached(lp, {"--", target}, folder);
    }
    if (verb == "EXPLORE") {
        if (!info.isDir()) {
            qCWarning(lcProgramStart) << "not a folder:" << target;
            return false;
        }
        return openUrl(QUrl::fromLocalFile(target));
    }
    // Only an existing executable regular file is started directly; a non-executable file falls
    // through to the desktop opener.
    if (info.isFile() && info.isExecutable()) {
        qint64 pid = 0;
        const bool ok = QProcess::startDetached(target, toList(args), folder, &pid);
        if (!ok)
            qCWarning(lcProgramStart) << "could not start" << target;
        return ok;
    }
    // A document or a folder: its application is the desktop's choice.
    const bool ok = openUrl(QUrl::fromLocalFile(target));
    if (!ok)
        qCWarning(lcProgramStart) << "no application opens" << target;
    return ok;
}

TProgramStarter& ProgramStarter()
{
    // The function-local static is built once on first use. Assigning through the returned
    // reference replaces it for every later caller.
    static TProgramStarter starter = [](const TStartRequest& r) { return StartProgram(r); };
    return starter;
}

} // namespace vk
