#include "ConfigPage.h"

#include "PelmoraServer.h"
#include "SiteModeCache.h"

ConfigPage::ConfigPage(const ServerSettings& settings)
    : m_settings(settings), m_mode(std::make_unique<SiteModeCache>(settings.database))
{
}

ConfigPage::~ConfigPage() = default;

void ConfigPage::install(PelmoraServer& server)
{
    server.addPage(QStringLiteral("/setup/server.asp"), [this](const HttpRequest&) { return page(); });
}

ServerReply ConfigPage::page()
{
    QString site;
    switch (m_mode->current(&site)) {
    case SiteModeCache::Mode::Shared:
        return ServerReply::html(PelmoraServer::configPageText(m_settings));
    case SiteModeCache::Mode::PerUser:
        return ServerReply::html(PelmoraServer::configPageText(m_settings, site));
    case SiteModeCache::Mode::Unknown:
        break;
    }
    // Neither account may be named while the mode is not known: the service's would give every desk its rights.
    return ServerReply::error(503);
}
