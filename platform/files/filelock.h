// Lock files beside documents that only one program may write at a time.
#pragma once

#include <QString>

#include "platform/files/files.h"

namespace files {

// Who holds a lock: as its lock file names it.
struct LockHolder {
    QString program;
    QString user;
    QString host;
    qint64 pid = 0;
    // "QuillanorEntry of user anna on host lab-3 (process 4711)"; the parts that are not known
    // are left out.
    QString describe() const;
};

// The lock of one document: the file "<document>.lock" beside it, naming program, user, host and
// process, kept open and locked (flock) while this object holds it. A lock whose process is gone
// is taken over: on this host the system's lock tells (it ends with the process); a lock naming
// another host is never taken over, as no one here can tell whether that process still runs.
// Owned by whoever writes the document; released by release() or the destructor.
class DocumentLock {
public:
    enum class Outcome { Taken, HeldElsewhere, Failed };

    DocumentLock() = default;
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    // Takes the lock of document for program. Taken also when this object holds it already.
    // HeldElsewhere fills holder; Failed fills error (the lock file cannot be made or read).
    // A lock held for another document is released first.
    Outcome acquire(const QString& document, const QString& program, LockHolder& holder, Result& error);
    // Removes the lock file and frees the lock; nothing when none is held.
    void release();

    bool held() const { return fd_ >= 0; }
    // The document whose lock is held; empty when none.
    const QString& document() const { return document_; }

    static QString lockFileOf(const QString& document);

private:
    int fd_ = -1;
    QString document_;
    QString lockFile_;
};

} // namespace files
