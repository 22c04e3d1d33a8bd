// Finding modules by broadcast and from the external device list, inside a
// private network namespace (a user namespace makes it without privileges),
// so that the broadcast never leaves the test.
#include "DorvanSim.h"
#include "comm/NetConfig.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>

using namespace vk;

namespace {

bool writeFile(const char* path, const std::string& text)
{
    std::ofstream f(path);
    f << text;
    return bool(f.flush());
}

// In a new user and network namespace: loopback up, and a route for the
// limited broadcast through it. Empty on success, else what failed.
std::string enterPrivateNetwork()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return "id maps";
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
        return "SIOCGIFFLAGS";
    ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
    if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
        return std::string("lo up: ") + std::strerror(errno);
    rtentry rt{};
    auto* dst = reinterpret_cast<sockaddr_in*>(&rt.rt_dst);
    dst->sin_family = AF_INET;
    dst->sin_addr.s_addr = htonl(INADDR_BROADCAST);
    auto* mask = reinterpret_cast<sockaddr_in*>(&rt.rt_genmask);
    mask->sin_family = AF_INET;
    mask->sin_addr.s_addr = htonl(INADDR_BROADCAST);
    rt.rt_flags = RTF_UP | RTF_HOST;
    char dev[] = "lo";
    rt.rt_dev = dev;
    if (ioctl(s, SIOCADDRT, &rt) != 0)
        return std::string("route: ") + std::strerror(errno);
    close(s);
    return {};
}

// Runs body in a child process inside a private network; its text comes
// back, or "SKIP <reason>" when the namespace cannot be made.
std::string runInPrivateNetwork(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "SKIP pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string err = enterPrivateNetwork();
        std::string out = err.empty() ? body() : "SKIP " + err;
        ssize_t w = write(fds[1], out.data(), out.size());
        (void)w;
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return out;
}

} // namespace

TEST(DorvanDiscovery, BroadcastFindsFirstThenTheListInFileOrder)
{
    vk::test::TempDir dir;
    std::string out = runInPrivateNetwork([&] {
        DorvanNetSettings().AnswerTimeoutMs = 300;
        DorvanNetSettings().CollectWaitMs = 300;
        SetConfigFolderOverride(dir.path());
        // A BRENO18 that hears the broadcast on the module port, and a ROTAN3
        // that only the list names.
        vk::test::DorvanSim breno("0.0.0.0", kDorvanPort);
        vk::test::DorvanSim rotan("127.0.0.1", 0);
        breno.Name = "Lager";
        rotan.TypeCode = 4;
        rotan.Name = "Tor";
        if (!breno.Ok() || !rotan.Ok())
            return std::string("module did not bind");
        dir.write("DORVAN_CONFIG/ExternalDeviceList.csv",
                  "Tor,127.0.0.1," + std::to_string(rotan.Port()) + "\n127.0.0.1,37155\nno module here\n");
        std::string text;
        for (int filter : {kDorvanAllTypes, 2, 4, 0x82}) {
            text += "filter " + std::to_string(filter) + "\n";
            for (auto& m : FindModules(filter))
                text += SelectListLine(*m) + (m->IsExternal() ? " ext" : "") + "\n";
        }
        auto broadcasts = breno.Received();
        text += "breno heard " + std::to_string(broadcasts.size()) + " first " +
                (broadcasts.empty() ? "" : broadcasts[0]) + "\n";
        return text;
    });
    if (out.rfind("SKIP", 0) == 0)
        GTEST_SKIP() << "no private network namespace here: " << out;
    const std::string rotanLine = "Dorva /ROTAN3: Tor (127.0.0.1 - ";
    // The same BRENO18 twice (broadcast, then list); the list's unreadable
    // line is a record for "invalid" that never answered (type 0).
    std::istringstream lines(out);
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);)
        got.push_back(l);
    ASSERT_EQ(got.size(), 12u) << out;
    EXPECT_EQ(got[0], "filter 6");
    EXPECT_EQ(got[1], "Dorva /BRENO18: Lager (127.0.0.1 - 37155)");
    EXPECT_EQ(got[2].rfind(rotanLine, 0), 0u) << got[2];
    EXPECT_EQ(got[2].substr(got[2].size() - 4), " ext");
    EXPECT_EQ(got[3], "Dorva /BRENO18: Lager (127.0.0.1 - 37155) ext");
    EXPECT_EQ(got[4], "Dorva /CLEAR:  (invalid - 0) ext");
    EXPECT_EQ(got[5], "filter 2");
    EXPECT_EQ(got[6], "Dorva /BRENO18: Lager (127.0.0.1 - 37155)");
    EXPECT_EQ(got[7], "Dorva /BRENO18: Lager (127.0.0.1 - 37155) ext");
    EXPECT_EQ(got[8], "filter 4");
    EXPECT_EQ(got[9].rfind(rotanLine, 0), 0u);
    EXPECT_EQ(got[10], "filter 130");
    EXPECT_EQ(got[11].rfind("breno heard", 0), 0u);
    EXPECT_NE(got[11].find("first Dorvan?"), std::string::npos);
}
