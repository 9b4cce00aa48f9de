// The wizard's links to the real subsystems.
#include "wizard/MainController.h"

#include "indexer/HttpControl.h"
#include "indexer/IndexAdmin.h"
#include "generator/SearchPage.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/IndexScans.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"

namespace quill {

WizardServices engineServices() {
    WizardServices s;
    s.loadConfig = [](const QString &path) { return modConfig::LoadConfig(path); };
    s.prepareIndexing = [] { IndexAdmin().Prepare(); };
    s.startIndexing = [] { IndexAdmin().StartIndexing(); };
    s.stopIndexing = [] { IndexAdmin().StopNow(); };
    s.indexFullNotice = [] { return IndexAdmin().IndexFullNotice(); };
    s.firstProgressRow = [] {
        const CrawlQueue &q = IndexAdmin().queue();
        return q.isEmpty() ? QString() : q.row(1).address;
    };
    s.clearProgressRows = [] { IndexAdmin().queue().clear(); };
    s.requestStillExecuting = [] { return httpControl().stillExecuting(); };
    s.cancelRequest = [] { httpControl().cancel(); };
    s.buildSearchPage = [] { modJS::BuildSearchPage(); };
    s.addRecentAddress = [] { modIni::AddRecentAddress(); };
    s.loadRecentAddresses = [] { modIni::LoadRecentAddresses(); };
    s.readStoredHtmlFiles = [] {
        return modIni::ReadSetting(QString::fromLatin1(modIni::Options), QStringLiteral("HTML Files"),
                                   QString::fromLatin1(modIni::defaults::HtmlFiles));
    };
    s.writeStoredHtmlFiles = [](const QString &list) {
        modIni::WriteSetting(QString::fromLatin1(modIni::Options), QStringLiteral("HTML Files"), list);
    };
    s.lastSegmentExtension = [](const QString &t) { return modApi32::LastSegmentExtension(t); };
    s.anyLocalFilePages = [] { return modGlobals::AnyLocalFilePages(); };
    s.anyPagesWithCredentials = [] { return modGlobals::AnyPagesWithCredentials(); };
    s.stripPageCredentials = [] { modGlobals::StripPageCredentials(); };
    return s;
}

}  // namespace quill
