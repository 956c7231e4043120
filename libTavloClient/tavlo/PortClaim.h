#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Which of this PC's Tavlo programs serves a fixed port. The port is bound
// unshared, so a second program cannot take it; the claim tells that program
// who holds it. The program that serves the port holds its claim: a lock
// file in the temporary folder, one per port, user and network namespace
// (PortScope), with a note of the program's name beside it. A claim left by
// a program that died is taken over.
class PortClaim {
public:
    // `holderName` is what others are told: "tavlo-cli receive".
    PortClaim(quint16 port, const QString& holderName);
    ~PortClaim();

    // True when this program holds the claim now.
    bool take();
    void release();
    // After take() failed: the program that holds the claim, as "NAME (pid
    // N)"; empty when that cannot be read.
    QString holder() const;

    QString lockPath() const;
    QString notePath() const;

private:
    QString holderName_;
    QString base_;
    std::unique_ptr<QLockFile> lock_;
};
