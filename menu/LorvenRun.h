#pragma once

#include <QLockFile>
#include <QString>

// Whether a Lorven runs on a registry's folder. Lorven itself reads and writes nothing but its
// table (and listens for another start's request to come forward, kit/RaiseRequest.h, which
// tells nothing while it starts), so it is the launcher that started it which says so: it holds
// a lock named after the folder, in the user's own runtime folder, for as long as that Lorven
// runs. A launcher that
// ended abnormally leaves a lock that the next look finds stale and removes. What is known is
// this user's Lorvens on this machine, started by the menu's launcher (the menu entry, the
// desk); a Lorven started by hand is not seen.
namespace menu {

class LorvenRun
{
public:
    explicit LorvenRun(const QString& folder);
    LorvenRun(const LorvenRun&) = delete;
    LorvenRun& operator=(const LorvenRun&) = delete;
    ~LorvenRun(); // released: the Lorven has ended

    // Takes the folder's lock for a Lorven about to start; false only when another launcher
    // holds it, a Lorven running on the folder.
    bool take();

    // Whether a Lorven started by a launcher runs on folder now.
    static bool runsIn(const QString& folder);

private:
    QLockFile m_lock;
};

// What the menu's programs tell when a Lorven already runs on folder and its window did not
// come to the front: it is not started a second time, and the user is told where to find it.
QString lorvenAlreadyOpen(const QString& folder);

} // namespace menu
