#pragma once
// Words of the network interfaces' settings pages by UI language, until the
// program's word table answers for them.
#include <string>

namespace vk {

std::string CommTranslate(const std::string& german);
// The current second of the minute (0..59) of the program's clock: network
// interfaces try their reconnects at fixed seconds.
int CommSecondOfMinute();
// The message of a server that cannot listen on address:port, with the
// system's reason.
std::string ListenFailureText(const std::string& address, int port, const std::string& reason);

} // namespace vk
