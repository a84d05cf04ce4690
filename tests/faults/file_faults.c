// SPDX-License-Identifier: Apache-2.0
/* A fault plan for whole runs of a program, loaded with LD_PRELOAD: it
 * counts the file calls the program makes on the files of one folder and
 * fails the Nth of them with a chosen errno, as a full disk or a failing
 * disk would. Every other call goes through unchanged.
 *
 *   WRENCH_FAULT_DIR    the folder (absolute); calls on paths inside it, and
 *                       on descriptors and streams opened from them, count.
 *                       The reading of the form library (GRAPHICS.LBR) is
 *                       the runtime's, and is left out.
 *   WRENCH_FAULT_AT     N: the Nth counted call fails (none when unset or 0)
 *   WRENCH_FAULT_ERRNO  ENOSPC or EIO (default EIO)
 *   WRENCH_FAULT_TRACE  a file that gets one line per counted call,
 *                       "N CALL WHAT", the failed one marked "FAILED"
 *
 * The close of a descriptor opened only for reading is not counted: the
 * system's close reports the failure of writes still pending, and such a
 * descriptor has none, so a program rightly pays no heed to it.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Stands in front of the C library's file calls by defining functions of the same names. Calls
// that take a path compare its text with the chosen folder and mark the descriptor they get in
// g_tracked; calls on descriptors and streams then look only at that mark. A call in scope takes a
// number from Fails, which says whether it is the one to break; otherwise the arguments go on to
// the next definition, found with dlsym. The settings, the counter and the tables are shared by
// the whole process, and SetUp fills the settings when scope is first asked about.
enum { kMaxTracked = 4096, kPathMax = 4096 };

static char g_dir[kPathMax];
static size_t g_dirLength;
static long g_failAt;
static int g_errno = EIO;
static long g_calls;
static int g_traceFd = -1;
static int g_ready;
// Indexed by descriptor number. Numbers of kMaxTracked (4096) and above are never marked, so calls
// on them pass uncounted.
static unsigned char g_tracked[kMaxTracked];
static unsigned char g_writable[kMaxTracked];
static char g_names[kMaxTracked][96]; /* what each tracked descriptor is, for the trace */
// One flag per thread: while one thread writes its trace line, the calls of the others are still
// counted.
static __thread int g_inside;         /* a call made by this library itself */

// RTLD_NEXT finds the definition that comes after this library in the search order. Calling the
// plain name inside a wrapper would reach the wrapper again and recurse without end. The cast
// takes its type from the call's own declaration.
#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// The body runs once, on the first call of InScope or Tracked. g_ready is set before the work, so
// a nested call returns at once instead of setting up again.
static void SetUp(void) {
    if (g_ready) return;
    g_ready = 1;
    const char* dir = getenv("WRENCH_FAULT_DIR");
    // A folder that is unset or too long for g_dir leaves g_dirLength at 0, and InScope then
    // answers 0 for every path, so nothing is counted.
    if (dir != NULL && strlen(dir) < sizeof g_dir) {
        strcpy(g_dir, dir);
        // Trailing slashes go, so that InScope finds the separator right after the prefix:
        // "/tmp/run//" becomes "/tmp/run", length 8.
        g_dirLength = strlen(g_dir);
        while (g_dirLength > 1 && g_dir[g_dirLength - 1] == '/') g_dir[--g_dirLength] = '\0';
    }
    const char* at = getenv("WRENCH_FAULT_AT");
    // Text that does not begin with a number gives 0. Counting starts at 1, so 0 means that no
    // call fails.
    if (at != NULL) g_failAt = strtol(at, NULL, 10);
    const char* code = getenv("WRENCH_FAULT_ERRNO");
    if (code != NULL && strcmp(code, "ENOSPC") == 0) g_errno = ENOSPC;
    const char* trace = getenv("WRENCH_FAULT_TRACE");
    if (trace != NULL) {
        g_inside = 1;
        // With O_APPEND a second process given the same file adds its lines at the end, and
        // O_CLOEXEC keeps the descriptor out of programs started by this one. If the open fails,
        // g_traceFd is -1 and Fails writes no trace.
        g_traceFd = REAL(open)(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        g_inside = 0;
    }
}

static int IsFormLibrary(const char* path) {
    const char* slash = strrchr(path, '/');
    return strcmp(slash != NULL ? slash + 1 : path, "GRAPHICS.LBR") == 0;
}

/* Whether a path names the folder or something in it. */
static int InScope(const char* path) {
    SetUp();
    if (g_inside || g_dirLength == 0 || path == NULL) return 0;
    char absolute[kPathMax];
    if (path[0] == '/') {
        snprintf(absolute, sizeof absolute, "%s", path);
    } else {
        // A relative path is judged from the current folder: "a.txt" while in "/tmp/run" is
        // compared as "/tmp/run/a.txt".
        char cwd[kPathMax];
        if (getcwd(cwd, sizeof cwd) == NULL) return 0;
        snprintf(absolute, sizeof absolute, "%s/%s", cwd, path);
    }
    // A common prefix is not enough. With the folder "/tmp/run", the path "/tmp/run2/a" shares all
    // 8 characters, but index 8 holds '2', so it is out; "/tmp/run/a" has a slash there, and the
    // folder itself has the end of the string. The comparison is of text: links and ".." are not
    // resolved.
    return strncmp(absolute, g_dir, g_dirLength) == 0 &&
           (absolute[g_dirLength] == '/' || absolute[g_dirLength] == '\0');
}

static int Tracked(int fd) {
    SetUp();
    // The range is tested before the table is read, so a number such as -1 is simply untracked and
    // goes on to the real call, which reports it.
    return !g_inside && fd >= 0 && fd < kMaxTracked && g_tracked[fd];
}

static void Track(int fd, int yes) {
    if (fd >= 0 && fd < kMaxTracked) g_tracked[fd] = (unsigned char)yes;
}

static void Name(int fd, const char* path) {
    if (fd < 0 || fd >= kMaxTracked || path == NULL) return;
    // room is 95, one less than the entry for the closing NUL. A path of 120 characters is copied
    // from index 25 on, which keeps its last 95.
    const size_t length = strlen(path), room = sizeof g_names[fd] - 1;
    /* The end of a long path says most. */
    snprintf(g_names[fd], sizeof g_names[fd], "%s", length > room ? path + length - room : path);
}

/* Counts one call; nonzero when it is the one to fail (errno is then set). */
static int Fails(const char* call, const char* what) {
    // The number is taken whether or not the call fails, so a traced run without a failure shows
    // which N belongs to which call. Only the equal number fails: with N = 3, the fourth counted
    // call goes through again.
    const long n = ++g_calls;
    const int fail = n == g_failAt;
    if (g_traceFd >= 0) {
        char line[kPathMax + 64];
        const int length =
            snprintf(line, sizeof line, "%ld %s %s%s\n", n, call, what, fail ? " FAILED" : "");
        g_inside = 1;
        if (length > 0) (void)!REAL(write)(g_traceFd, line, (size_t)length);
        g_inside = 0;
    }
    // Set last, because writing the trace line can itself change errno.
    if (fail) errno = g_errno;
    return fail;
}

// The text lives in one buffer per thread and the next FdName on that thread overwrites it, so it
// has to be used at once, as Fails does. Descriptor 7 may read "fd 7 /tmp/run/a.txt".
static const char* FdName(int fd) {
    static __thread char name[128];
    snprintf(name, sizeof name, "fd %d %s", fd, fd >= 0 && fd < kMaxTracked ? g_names[fd] : "");
    return name;
}

/* ---- opening and closing ---------------------------------------------- */

static void SetWritable(int fd, int yes) {
    if (fd >= 0 && fd < kMaxTracked) g_writable[fd] = (unsigned char)yes;
}

static int Writable(int fd) {
    return fd >= 0 && fd < kMaxTracked && g_writable[fd];
}

/* A descriptor opened from a path in the folder is one of its files. */
static int Opened(int scope, const char* path, int writable, int fd) {
    // Done for scope 0 too: the system hands out freed numbers again, and an unrelated file that
    // gets the number of a former tracked one must lose the mark. A failed open changes no table,
    // and its -1 is passed on.
    if (fd >= 0) Track(fd, scope);
    if (fd >= 0) SetWritable(fd, writable);
    if (fd >= 0 && scope) Name(fd, path);
    return fd;
}

static int OpensForWriting(int flags) {
    // The access mode is a small field, not a set of bits. O_RDONLY is 0 on Linux, so it can only
    // be recognised by masking the field and comparing.
    return (flags & O_ACCMODE) != O_RDONLY;
}

/* An open counts unless it reads the form library. */
static int OpenInScope(int scope, const char* path, int flags) {
    // scope is tested first: it is 0 for a null path, so IsFormLibrary gets a real string. The
    // callers also pass the result to Opened, so a form library opened for reading stays untracked
    // and its later reads do not count either.
    return scope && !(IsFormLibrary(path) && !OpensForWriting(flags));
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    const int scope = OpenInScope(InScope(path), path, flags);
    // Asked before the real call, so an open that fails here neither makes nor empties a file.
    if (scope && Fails("open", path)) return -1;
    return Opened(scope, path, OpensForWriting(flags), REAL(open)(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    const int scope = OpenInScope(InScope(path), path, flags);
    if (scope && Fails("open", path)) return -1;
    return Opened(scope, path, OpensForWriting(flags), REAL(open64)(path, flags, mode));
}

static int AtScope(int dirfd, const char* path) {
    // A relative path given with a folder descriptor belongs to that folder, so the descriptor's
    // mark decides. The system ignores dirfd for an absolute path, and AT_FDCWD means the current
    // folder; in both cases the text of the path decides.
    if (path != NULL && path[0] != '/' && dirfd != AT_FDCWD) return Tracked(dirfd);
    return InScope(path);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    const int scope = OpenInScope(AtScope(dirfd, path), path, flags);
    if (scope && Fails("openat", path)) return -1;
    return Opened(scope, path, OpensForWriting(flags), REAL(openat)(dirfd, path, flags, mode));
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    const int scope = OpenInScope(AtScope(dirfd, path), path, flags);
    if (scope && Fails("openat", path)) return -1;
    return Opened(scope, path, OpensForWriting(flags), REAL(openat64)(dirfd, path, flags, mode));
}

int creat(const char* path, mode_t mode) {
    const int scope = InScope(path);
    if (scope && Fails("creat", path)) return -1;
    return Opened(scope, path, 1, REAL(creat)(path, mode));
}

int mkstemps(char* pattern, int suffix) {
    const int scope = InScope(pattern);
    if (scope && Fails("mkstemps", pattern)) return -1;
    // mkstemps has written the chosen name into pattern by the time Opened runs, so g_names holds
    // the real name, while the trace line of this call still shows the X's.
    return Opened(scope, pattern, 1, REAL(mkstemps)(pattern, suffix));
}

/* A failed close still closes, as the system's does. */
int close(int fd) {
    const int scope = Tracked(fd) && Writable(fd);
    const int fail = scope && Fails("close", FdName(fd));
    // The mark goes before the real close: once the number is free, another thread may be given
    // it, and clearing it then would wipe the mark of that thread's file.
    Track(fd, 0);
    const int result = REAL(close)(fd);
    if (fail) {
        // Set again, since the real close may have changed the errno that Fails left.
        errno = g_errno;
        return -1;
    }
    return result;
}

int dup2(int from, int to) {
    const int result = REAL(dup2)(from, to);
    if (result >= 0) {
        // Both numbers now stand for one open file, so the target takes over mark, writability and
        // name. Otherwise writes through it would go uncounted, or an older mark of its own would
        // stay. The dup2 itself takes no number.
        Track(to, Tracked(from));
        SetWritable(to, Writable(from));
        // Index 0 only keeps the read inside the table when from is out of range; the target is
        // untracked then, so no trace line uses the name.
        Name(to, g_names[from < kMaxTracked && from >= 0 ? from : 0]);
    }
    return result;
}

/* ---- reading and writing ---------------------------------------------- */

ssize_t read(int fd, void* buffer, size_t size) {
    // Tracked has to come first, because Fails takes a number as soon as it is called. When it
    // answers yes, the return comes before the real call, so no byte is moved and the file
    // position stays.
    if (Tracked(fd) && Fails("read", FdName(fd))) return -1;
    return REAL(read)(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    if (Tracked(fd) && Fails("pread", FdName(fd))) return -1;
    return REAL(pread)(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    // Traced under the plain name, so a trace reads the same whichever of the two functions the
    // program was built to call.
    if (Tracked(fd) && Fails("pread", FdName(fd))) return -1;
    return REAL(pread64)(fd, buffer, size, offset);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    if (Tracked(fd) && Fails("write", FdName(fd))) return -1;
    return REAL(write)(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    if (Tracked(fd) && Fails("pwrite", FdName(fd))) return -1;
    return REAL(pwrite)(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
    if (Tracked(fd) && Fails("pwrite", FdName(fd))) return -1;
    return REAL(pwrite64)(fd, buffer, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    if (Tracked(fd) && Fails("writev", FdName(fd))) return -1;
    return REAL(writev)(fd, parts, count);
}

off_t lseek(int fd, off_t offset, int whence) {
    if (Tracked(fd) && Fails("lseek", FdName(fd))) return -1;
    return REAL(lseek)(fd, offset, whence);
}

off_t lseek64(int fd, off_t offset, int whence) {
    if (Tracked(fd) && Fails("lseek", FdName(fd))) return -1;
    return REAL(lseek64)(fd, offset, whence);
}

int fsync(int fd) {
    if (Tracked(fd) && Fails("fsync", FdName(fd))) return -1;
    return REAL(fsync)(fd);
}

int fdatasync(int fd) {
    if (Tracked(fd) && Fails("fdatasync", FdName(fd))) return -1;
    return REAL(fdatasync)(fd);
}

int ftruncate(int fd, off_t length) {
    if (Tracked(fd) && Fails("ftruncate", FdName(fd))) return -1;
    return REAL(ftruncate)(fd, length);
}

int ftruncate64(int fd, off_t length) {
    if (Tracked(fd) && Fails("ftruncate", FdName(fd))) return -1;
    return REAL(ftruncate64)(fd, length);
}

int fstat(int fd, struct stat* status) {
    if (Tracked(fd) && Fails("fstat", FdName(fd))) return -1;
    return REAL(fstat)(fd, status);
}

int fstat64(int fd, struct stat64* status) {
    if (Tracked(fd) && Fails("fstat", FdName(fd))) return -1;
    return REAL(fstat64)(fd, status);
}

int flock(int fd, int operation) {
    if (Tracked(fd) && Fails("flock", FdName(fd))) return -1;
    return REAL(flock)(fd, operation);
}

int fchmod(int fd, mode_t mode) {
    if (Tracked(fd) && Fails("fchmod", FdName(fd))) return -1;
    return REAL(fchmod)(fd, mode);
}

/* ---- names ------------------------------------------------------------ */

int stat(const char* path, struct stat* status) {
    if (InScope(path) && Fails("stat", path)) return -1;
    return REAL(stat)(path, status);
}

int stat64(const char* path, struct stat64* status) {
    if (InScope(path) && Fails("stat", path)) return -1;
    return REAL(stat64)(path, status);
}

int lstat(const char* path, struct stat* status) {
    if (InScope(path) && Fails("lstat", path)) return -1;
    return REAL(lstat)(path, status);
}

int lstat64(const char* path, struct stat64* status) {
    if (InScope(path) && Fails("lstat", path)) return -1;
    return REAL(lstat64)(path, status);
}

int fstatat(int dirfd, const char* path, struct stat* status, int flags) {
    if (AtScope(dirfd, path) && Fails("fstatat", path)) return -1;
    return REAL(fstatat)(dirfd, path, status, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* status, int flags) {
    if (AtScope(dirfd, path) && Fails("fstatat", path)) return -1;
    return REAL(fstatat64)(dirfd, path, status, flags);
}

int access(const char* path, int mode) {
    if (InScope(path) && Fails("access", path)) return -1;
    return REAL(access)(path, mode);
}

int rename(const char* from, const char* to) {
    // One rename takes one number, even when both names are in the folder. The trace shows the new
    // name, also when only the old one is inside.
    if ((InScope(from) || InScope(to)) && Fails("rename", to)) return -1;
    return REAL(rename)(from, to);
}

int unlink(const char* path) {
    if (InScope(path) && Fails("unlink", path)) return -1;
    return REAL(unlink)(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    if (AtScope(dirfd, path) && Fails("unlinkat", path)) return -1;
    return REAL(unlinkat)(dirfd, path, flags);
}

int mkdir(const char* path, mode_t mode) {
    if (InScope(path) && Fails("mkdir", path)) return -1;
    return REAL(mkdir)(path, mode);
}

int rmdir(const char* path) {
    if (InScope(path) && Fails("rmdir", path)) return -1;
    return REAL(rmdir)(path);
}

/* ---- folders ------------------------------------------------------------ */

DIR* opendir(const char* path) {
    const int scope = InScope(path);
    if (scope && Fails("opendir", path)) return NULL;
    DIR* folder = REAL(opendir)(path);
    // The descriptor behind the folder stream carries the mark; readdir finds it again through
    // dirfd.
    if (folder != NULL) Track(dirfd(folder), scope);
    if (folder != NULL && scope) Name(dirfd(folder), path);
    return folder;
}

struct dirent* readdir(DIR* folder) {
    // NULL is also the answer at the end of a folder. The errno set by Fails is what lets a caller
    // tell the two apart.
    if (Tracked(dirfd(folder)) && Fails("readdir", FdName(dirfd(folder)))) return NULL;
    return REAL(readdir)(folder);
}

struct dirent64* readdir64(DIR* folder) {
    if (Tracked(dirfd(folder)) && Fails("readdir", FdName(dirfd(folder)))) return NULL;
    return REAL(readdir64)(folder);
}

int closedir(DIR* folder) {
    // Cleared before the real call, since folder must not be used once it is closed.
    Track(dirfd(folder), 0);
    return REAL(closedir)(folder);
}

/* ---- streams: the library's own reads and writes inside them are not
 * calls a program makes, so the stream calls themselves count. A failed one
 * leaves the stream's error indicator set, as a failed read or write does. */

static void MarkStreamFailed(FILE* stream) {
    stream->_flags |= 0x0020; /* the error indicator ferror reads */
}

static FILE* StreamOpened(int scope, const char* path, const char* mode, FILE* stream) {
    if (stream != NULL) Track(fileno(stream), scope);
    if (stream != NULL) SetWritable(fileno(stream), strpbrk(mode, "wa+") != NULL);
    if (stream != NULL && scope) Name(fileno(stream), path);
    return stream;
}

FILE* fopen(const char* path, const char* mode) {
    // The stream mode is turned into open flags so that OpenInScope can judge it: "r" and "rb"
    // become O_RDONLY, while a "w", "a" or "+" gives O_RDWR.
    const int scope = OpenInScope(InScope(path), path, strpbrk(mode, "wa+") ? O_RDWR : O_RDONLY);
    if (scope && Fails("fopen", path)) return NULL;
    return StreamOpened(scope, path, mode, REAL(fopen)(path, mode));
}

FILE* fopen64(const char* path, const char* mode) {
    const int scope = OpenInScope(InScope(path), path, strpbrk(mode, "wa+") ? O_RDWR : O_RDONLY);
    if (scope && Fails("fopen", path)) return NULL;
    return StreamOpened(scope, path, mode, REAL(fopen64)(path, mode));
}

int fclose(FILE* stream) {
    const int fd = fileno(stream);
    const int fail = Tracked(fd) && Writable(fd) && Fails("fclose", FdName(fd));
    Track(fd, 0);
    // The stream is closed even when a failure will be reported, so its buffered bytes are still
    // written out, and the program must not use it again in either case.
    const int result = REAL(fclose)(stream);
    if (fail) {
        errno = g_errno;
        return EOF;
    }
    return result;
}

int fflush(FILE* stream) {
    // fflush(NULL) flushes all open output streams and names no single file, so it goes through
    // uncounted.
    if (stream != NULL && Tracked(fileno(stream)) && Fails("fflush", FdName(fileno(stream)))) {
        MarkStreamFailed(stream);
        return EOF;
    }
    return REAL(fflush)(stream);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    if (Tracked(fileno(stream)) && Fails("fwrite", FdName(fileno(stream)))) {
        MarkStreamFailed(stream);
        return 0;
    }
    return REAL(fwrite)(data, size, count, stream);
}

size_t fread(void* data, size_t size, size_t count, FILE* stream) {
    if (Tracked(fileno(stream)) && Fails("fread", FdName(fileno(stream)))) {
        MarkStreamFailed(stream);
        // fread reports trouble only as a short count. With the indicator set, ferror tells this 0
        // from the end of the file.
        return 0;
    }
    return REAL(fread)(data, size, count, stream);
}

int fgetc(FILE* stream) {
    if (Tracked(fileno(stream)) && Fails("fgetc", FdName(fileno(stream)))) {
        MarkStreamFailed(stream);
        return EOF;
    }
    return REAL(fgetc)(stream);
}

char* fgets(char* line, int size, FILE* stream) {
    if (Tracked(fileno(stream)) && Fails("fgets", FdName(fileno(stream)))) {
        MarkStreamFailed(stream);
        return NULL;
    }
    return REAL(fgets)(line, size, stream);
}

int fputs(const char* text, FILE* stream) {
    if (Tracked(fileno(stream)) && Fails("fputs", FdName(fileno(stream)))) {
        MarkStreamFailed(stream);
        return EOF;
    }
    return REAL(fputs)(text, stream);
}

int vfprintf(FILE* stream, const char* format, va_list args) {
    // Named "fprintf" because fprintf below hands its arguments here. That function takes no
    // number of its own, so one fprintf counts once.
    if (Tracked(fileno(stream)) && Fails("fprintf", FdName(fileno(stream)))) {
        MarkStreamFailed(stream);
        return -1;
    }
    return REAL(vfprintf)(stream, format, args);
}

int fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vfprintf(stream, format, args);
    va_end(args);
    return result;
}
