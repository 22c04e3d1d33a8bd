// VKOpcServer: serves OPC items to the OPC clients of programs of this system
// run by the same user on this machine.
//   VKOpcServer [--clsid {...}] [--vendor TEXT] [--description TEXT]
//               [--items FILE] [--item ID TYPE VALUE]... PROGID
// TYPE is I1, I2, I4, UI1, UI2, UI4, R4, R8, BOOL or BSTR (TEXT). An items
// file holds one item a line: ID, TYPE and the value (the rest of the line);
// empty lines and lines starting with "#" are skipped.
// Prints "SERVING <ProgID> <class id>" once it listens, then one line
// "WRITE <ID> <text>" for every value a client writes. Lines on standard
// input "<ID> <value>" set an item's value. Ends on SIGINT or SIGTERM.
#include "comm/OpcLocalServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {

void OnSignal(int)
{
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// "ID TYPE VALUE..." -> item; false for a line that is no item.
bool parseItemLine(const std::string& line, vk::TOpcLocalServer::TItem& item, std::string& error)
{
    std::istringstream in(line);
    std::string type;
    if (!(in >> item.Id >> type)) {
        error = "an item line needs an ID, a type and a value: " + line;
        return false;
    }
    item.Type = vk::OpcTypeFromName(type);
    if (item.Type == vk::VT_EMPTY) {
        error = "unknown type \"" + type + "\" of item " + item.Id;
        return false;
    }
    std::string rest;
    std::getline(in, rest);
    item.Value = trim(rest);
    if (item.Value.empty() && item.Type != vk::VT_BSTR)
        item.Value = "0";
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    std::string progId, clsid, vendor = "Velmarok", description = "Velmarok OPC item server";
    std::vector<vk::TOpcLocalServer::TItem> items;
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "VKOpcServer: %s\n", why.c_str());
        return 2;
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        auto value = [&](qsizetype k) { return i + k < args.size() ? args[i + k].toStdString() : std::string(); };
        if (a == "--clsid" || a == "--vendor" || a == "--description" || a == "--items") {
            if (i + 1 >= args.size())
                return fail("option " + a + " needs a value");
            const std::string v = value(1);
            ++i;
            if (a == "--clsid")
                clsid = v;
            else if (a == "--vendor")
                vendor = v;
            else if (a == "--description")
                description = v;
            else {
                std::ifstream f(v);
                if (!f)
                    return fail("cannot read the items file " + v);
                std::string line, error;
                while (std::getline(f, line)) {
                    line = trim(line);
                    if (line.empty() || line[0] == '#')
                        continue;
                    vk::TOpcLocalServer::TItem item;
                    if (!parseItemLine(line, item, error))
                        return fail(v + ": " + error);
                    items.push_back(item);
                }
            }
        } else if (a == "--item") {
            if (i + 3 >= args.size())
                return fail("--item needs an ID, a type and a value");
            vk::TOpcLocalServer::TItem item;
            std::string error;
            if (!parseItemLine(value(1) + " " + value(2) + " " + value(3), item, error))
                return fail(error);
            item.Value = value(3);
            items.push_back(item);
            i += 3;
        } else if (!a.empty() && a[0] == '-') {
            return fail("unknown option " + a);
        } else if (progId.empty()) {
            progId = a;
        } else {
            return fail("more than one ProgID given");
        }
    }
    if (progId.empty())
        return fail("no ProgID given");

    vk::TOpcLocalServer server(progId, clsid, vendor, description);
    for (const auto& item : items) {
        std::string error;
        if (!server.SetItem(item, &error))
            return fail(error);
    }
    std::mutex out;
    server.OnWrite = [&out](const std::string& id, const std::string& text) {
        std::lock_guard<std::mutex> g(out);
        std::printf("WRITE %s %s\n", id.c_str(), text.c_str());
        std::fflush(stdout);
    };
    std::string error;
    if (!server.Start(&error))
        return fail(error);
    {
        std::lock_guard<std::mutex> g(out);
        std::printf("SERVING %s %s\n", server.ProgId().c_str(), server.ClassId().c_str());
        std::fflush(stdout);
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);   // standard input closed: serve on
            return;
        }
        pending.append(buf, size_t(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = trim(pending.substr(0, nl));
            pending.erase(0, nl + 1);
            std::istringstream in(line);
            std::string id, rest;
            if (!(in >> id))
                continue;
            std::getline(in, rest);
            if (!server.SetValue(id, trim(rest)))
                std::fprintf(stderr, "VKOpcServer: cannot set %s to \"%s\"\n", id.c_str(), trim(rest).c_str());
        }
    });

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const int rc = app.exec();
    server.Stop();
    return rc;
}
