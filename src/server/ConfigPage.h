#pragma once

#include "ServerReply.h"
#include "app/ServerSettings.h"

#include <memory>

class PelmoraServer;
class SiteModeCache;

// The enciphered configuration page (/setup/server.asp): the mode of the database decides which account it names.
class ConfigPage
{
public:
    explicit ConfigPage(const ServerSettings& settings);
    ~ConfigPage();

    void install(PelmoraServer& server);

private:
    ServerReply page();

    ServerSettings m_settings;
    std::unique_ptr<SiteModeCache> m_mode;
};
