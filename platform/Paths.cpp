/*
 * Path-string helpers and file-system operations built on POSIX calls, std::filesystem and a
 * little Qt. The string helpers treat both '/' and '\' as separators through nameStart and extDot,
 * while the file-system functions expect local '/' paths. FindFileNoCase walks a name one
 * component at a time and falls back to a case-folded folder scan. AtomicWriteFile writes into an
 * unnamed or uniquely named file beside the link-resolved target and renames it over the target.
 * The program folder and the temporary folder are cached in globals behind one mutex; DataFolder
 * and SettingsFile build on ProgramFolder and test whether files can be created there.
 */
#include "platform/Paths.h"

#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vk {

namespace fs = std::filesystem;

namespace {

bool isDelim(char c) { return c == '/' || c == '\\'; }

// Index of the first character of the file name part.
size_t nameStart(std::string_view path)
{
    // Scans from the end: for "a\b/c.txt" it returns 4, the index of 'c'. With no separator it
    // returns 0, so the whole path is the name.
    for (size_t i = path.size(); i > 0; --i)
        if (isDelim(path[i - 1]))
            return i;
    return 0;
}

// Index of the extension's dot inside the file name part, or npos.
size_t extDot(std::string_view path)
{
    size_t start = nameStart(path);
    // Only dots inside the name count: "a.d/file" has none and gives npos. For "x.tar.gz" the last
    // dot wins, giving ".gz", and for ".profile" the whole name is the extension.
    for (size_t i = path.size(); i > start; --i)
        if (path[i - 1] == '.')
            return i - 1;
    return std::string_view::npos;
}

std::string errnoText(int e) { return std::strerror(e); }

// Folding through QString also matches non-ASCII letters in UTF-8 names, which a byte comparison
// would not.
QString folded(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())).toCaseFolded(); }

std::string joinPath(const std::string& dir, const std::string& name)
{
    // An empty dir gives the bare name, and a dir that already ends in '/', such as the root, gets
    // no second slash.
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

} // namespace

std::string ToLocalPath(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(nameStart(path))); }

std::string ExtractFileExt(std::string_view path)
{
    size_t dot = extDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, nameStart(path))); }

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    size_t dot = extDot(path);
    // "a\b.txt" with ".bak" gives "a\b.bak". "a\b" gets ".bak" appended, and an empty ext strips
    // the extension.
    std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
    out += ext;
    return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string out(path);
    // Either separator counts as present, so a path ending in '\' keeps it and gets no '/'.
    if (!out.empty() && !isDelim(out.back()))
        out += '/';
    return out;
}

std::string FindFileNoCase(const std::string& folder, std::string_view name)
{
    std::string local = ToLocalPath(name);
    std::string cur;
    // An absolute name starts the walk at the root; otherwise it starts at folder, or at "." when
    // folder is empty.
    if (!local.empty() && local[0] == '/')
        cur = "/";
    else
        cur = folder.empty() ? std::string(".") : ToLocalPath(folder);
    if (!DirectoryExists(cur))
        return {};

    size_t pos = 0;
    bool any = false;
    // The <= lets the part after the last '/' be handled too. Empty parts from doubled or trailing
    // slashes, and ".", are skipped.
    while (pos <= local.size()) {
        size_t end = local.find('/', pos);
        if (end == std::string::npos)
            end = local.size();
        std::string part = local.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        any = true;
        if (!DirectoryExists(cur))
            return {};   // a file cannot hold further components
        std::string exact = joinPath(cur, part);
        struct stat st;
        // An exact spelling is found with lstat, so a dangling link still counts, and it is taken
        // without a scan; ".." is passed through as it stands.
        if (part == ".." || ::lstat(exact.c_str(), &st) == 0) {
            cur = exact;
            continue;
        }
        // Several spellings may exist side by side ("Data" and "DATA"): take the
        // first in name order so the choice does not depend on the directory.
        QString want = folded(part);
        std::vector<std::string> hits;
        std::error_code ec;
        // A folder that cannot be read ends the scan through ec and leaves hits empty.
        for (fs::directory_iterator it(cur, ec), endIt; !ec && it != endIt; it.increment(ec)) {
            std::string entry = it->path().filename().string();
            if (folded(entry) == want)
                hits.push_back(std::move(entry));
        }
        if (hits.empty())
            return {};
        // std::sort compares bytes, so "DATA" comes before "Data", which comes before "data".
        std::sort(hits.begin(), hits.end());
        cur = joinPath(cur, hits.front());
    }
    // A name made only of empty or "." parts names nothing and gives an empty result, not the
    // folder.
    if (!any)
        return {};
    struct stat st;
    // This final stat follows links, so a path ending in a dangling link is reported as missing.
    return ::stat(cur.c_str(), &st) == 0 ? cur : std::string();
}

bool FileExists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a file counts as a file.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    std::error_code ec;
    // Errors from create_directories are not looked at; the result depends only on whether the
    // folder exists afterwards.
    fs::create_directories(fs::path(path), ec);
    return DirectoryExists(path);
}

namespace {

// The file a path names after following every symbolic link, also a link
// whose target does not exist yet; the path itself when it is no link.
std::string followLinks(const std::string& path)
{
    std::string cur = path;
    // Gives up after 40 links and throws with ELOOP, so a cycle of links cannot loop forever.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return cur;
        // A link's st_size is the length of its target, and 255 is used when it reports 0. The
        // extra byte lets a result that fills the buffer be told apart from a complete one.
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
        if (n < 0 || size_t(n) >= buf.size())
            return cur;
        std::string next(buf.data(), size_t(n));
        // A relative target is resolved against the folder of the link, not the working folder.
        if (next.empty() || next[0] != '/')
            next = cur.substr(0, nameStart(cur)) + next;
        cur = std::move(next);
    }
    throw std::runtime_error("cannot write " + path + ": " + errnoText(ELOOP));
}

// A name no other writer uses: pid, a counter and random bits.
std::string uniqueName(const std::string& folder, const std::string& name)
{
    // The counter makes names differ within the process, and the salt, taken once from the clock
    // and the pid, makes them differ between processes. "dir/a.cfg" becomes "dir/.a.cfg.<pid>.<8
    // hex digits>~".
    static std::atomic<unsigned> counter{0};
    static const unsigned long long salt = [] {
        struct timespec ts;
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return (unsigned long long)ts.tv_nsec * 2654435761ull ^ (unsigned long long)::getpid() << 32;
    }();
    const unsigned long long n = salt + counter++ * 0x9E3779B97F4A7C15ull;
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%d.%08llx~", int(::getpid()), n & 0xFFFFFFFFull);
    return folder + "." + name + tail;
}

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    // write may store fewer bytes than asked, so the loop goes on from where it stopped. EINTR is
    // retried; any other error returns false with errno left set.
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

} // namespace

void AtomicWriteFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        throw std::runtime_error("cannot write a file without a name");

    // Write beside the file a link points to: the link stays a link, its
    // target gets the content, and the rename stays on one file system.
    const std::string target = followLinks(path);
    struct stat st = {};
    bool exists = false;
    // A missing target means a new file; exists decides whether owner and mode are copied over.
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw std::runtime_error("cannot write " + path + ": it is a folder");
        exists = true;
    }
    const size_t cut = nameStart(target);
    const std::string folder = target.substr(0, cut);
    const std::string name = target.substr(cut);
    auto fail = [&path](const char* what, int e) {
        throw std::runtime_error(std::string(what) + path + ": " + errnoText(e));
    };

    // folder is empty for a bare file name, which then lives in the working folder.
    const std::string dir = folder.empty() ? "." : folder;
    // Keeps the permission bits together with setuid, setgid and sticky.
    const mode_t keepMode = st.st_mode & 07777;
    // Owner and mode as the file had them (the owner only where we may).
    auto keepOwnerAndMode = [&](int fd) {
        if (!exists)
            return;
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not ours to give away: the file becomes ours.
        }
        ::fchmod(fd, keepMode);
    };

    // The content goes into a file without a name first (O_TMPFILE), so a
    // save killed while writing leaves nothing behind; it gets a unique name
    // only for the rename.
    std::string tmp;
    bool named = false;
    // O_TMPFILE opens a file without a name in dir, so nothing shows in the folder before linkat
    // below.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        keepOwnerAndMode(fd);
        if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
            const int e = errno;
            ::close(fd);
            fail("cannot write ", e);
        }
        // linkat on /proc/self/fd/N with AT_SYMLINK_FOLLOW gives the unnamed file a name. EEXIST
        // means the name is taken, and a new one is tried, up to 100 times.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            tmp = uniqueName(folder, name);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named = true;
            else if (errno != EEXIST)
                break;
        }
        const int e = errno;
        ::close(fd);
        fd = -1;
        // ENOENT, EPERM and EXDEV are not thrown: the unnamed file is dropped at close, and the
        // content is written again through a named file.
        if (!named && e != ENOENT && e != EPERM && e != EXDEV)
            fail("cannot write ", e);
        // Without /proc the unnamed file cannot get a name: write a named one.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fail("cannot write ", errno);
    }
    if (!named) {
        // A uniquely named file, removed on every failure.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            tmp = uniqueName(folder, name);
            fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            fail("cannot write ", errno);
        keepOwnerAndMode(fd);
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        // e keeps the errno of a failed write or fsync. A failing close replaces it only when the
        // data was written, and e is 0 only when writing and close both succeeded.
        int e = errno;
        if (::close(fd) != 0 && written)
            e = errno;
        else if (written)
            e = 0;
        if (e != 0) {
            ::unlink(tmp.c_str());
            fail("cannot write ", e);
        }
    }
    // The temporary file sits in the target's folder, so rename swaps the content in one step on
    // the same file system.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        fail("cannot replace ", e);
    }
    // The new name is durable only once the folder is.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::string MakePrivateTempDir()
{
    std::string base;
    // TMPDIR is used only when it is set, not empty and names an existing folder; otherwise /tmp.
    if (const char* t = std::getenv("TMPDIR"); t && *t && DirectoryExists(t))
        base = t;
    else
        base = "/tmp";
    std::string templ = joinPath(base, "velmarok-XXXXXX");
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700, so the template
    // has to be in a writable buffer.
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("cannot create a temporary folder in " + base + ": " + errnoText(errno));
    return std::string(buf.data()) + "/";
}

namespace {

std::mutex g_pathMutex;
std::string g_programFolder;
std::string g_tempFolder;

void removeTempFolder()
{
    // Also called through atexit. Clearing g_tempFolder lets a later ProgramTempFolder call create
    // a new folder.
    std::lock_guard lock(g_pathMutex);
    if (!g_tempFolder.empty()) {
        std::error_code ec;
        fs::remove_all(g_tempFolder, ec);   // does not follow links inside
        g_tempFolder.clear();
    }
}

std::string executableFolder()
{
    std::error_code ec;
    // /proc/self/exe names the running executable; when it cannot be read, the current working
    // folder is used.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return IncludeTrailingPathDelimiter(fs::current_path(ec).string());
    return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

} // namespace

std::string ProgramTempFolder()
{
    std::lock_guard lock(g_pathMutex);
    // Created on first use under the mutex, so threads calling at the same time share one folder.
    // The atexit hook is registered once, even when the folder is made again after removal.
    if (g_tempFolder.empty()) {
        g_tempFolder = MakePrivateTempDir();
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(removeTempFolder);
        }
    }
    return g_tempFolder;
}

std::string ProgramFolder()
{
    std::lock_guard lock(g_pathMutex);
    // Cached on first use until SetProgramFolder replaces it.
    if (g_programFolder.empty())
        g_programFolder = executableFolder();
    return g_programFolder;
}

void SetProgramFolder(std::string folder)
{
    std::lock_guard lock(g_pathMutex);
    // A stored path is turned into '/' form with a trailing '/', the same shape executableFolder
    // returns.
    g_programFolder = folder.empty() ? executableFolder() : IncludeTrailingPathDelimiter(ToLocalPath(folder));
}

namespace {

// Creating a file is the only reliable test: permission bits say nothing
// for a read-only mount, an immutable folder or a privileged user.
bool CanCreateFileIn(const std::string& folder)
{
    // folder is expected to end with '/', as ProgramFolder's result does. mkstemp creates the
    // probe as a new file, and it is removed straight away.
    std::string probe = folder + ".vk-write-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace

std::string DataFolder()
{
    const std::string program = ProgramFolder();
    // The probe runs on every call, so the choice follows the folder's present state.
    if (CanCreateFileIn(program))
        return program;
    std::string user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    // When Qt gives no per-user location, the program folder is returned even though no file could
    // be created in it.
    if (user.empty())
        return program;
    user = IncludeTrailingPathDelimiter(user);
    ForceDirectories(user);
    return user;
}

std::string SettingsFile(const std::string& relative)
{
    const std::string program = ProgramFolder();
    const std::string folder = DataFolder();
    const std::string file = folder + relative;
    // Copies only when the data folder differs from the program folder and has no such file yet,
    // so a file already in the data folder is not replaced. The shipped file is looked up without
    // regard to case.
    if (folder != program && !FileExists(file)) {
        const std::string shipped = FindFileNoCase(program, relative);
        if (!shipped.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
            // Copy errors are ignored; the path is returned either way, so the file may not exist
            // there.
            std::filesystem::copy_file(shipped, file, ec);
        }
    }
    return file;
}

} // namespace vk
