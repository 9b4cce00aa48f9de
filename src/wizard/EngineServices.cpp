// The wizard's links to the real subsystems.
#include "wizard/MainController.h"

#include "indexer/HttpControl.h"
#include "indexer/Crawler.h"
#include "generator/SearchPage.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/IndexScans.h"
#include "settings/SettingsStore.h"

namespace quill {

WizardServices engineServices(PageForm pageForm) {
    WizardServices s;
    s.loadConfig = [](const QString &path) { return config::LoadConfig(path); };
    s.prepareIndexing = [] { IndexAdmin().Prepare(); };
    s.startIndexing = [] { IndexAdmin().StartIndexing(); };
    s.stopIndexing = [] { IndexAdmin().StopNow(); };
    s.indexFullNotice = [] { return IndexAdmin().IndexFullNotice(); };
    s.linkFolderNotice = [] { return IndexAdmin().LinkFolderNotice(); };
    s.firstProgressRow = [] {
        const CrawlQueue &q = IndexAdmin().queue();
        return q.isEmpty() ? QString() : q.row(1).address;
    };
    s.clearProgressRows = [] { IndexAdmin().queue().clear(); };
    s.requestStillExecuting = [] { return httpControl().stillExecuting(); };
    s.cancelRequest = [] { httpControl().cancel(); };
    s.buildSearchPage = [pageForm] {
        script::PageBuild how;
        how.form = pageForm;
        script::BuildSearchPage(how);
    };
    s.addRecentAddress = [] { userSettings::AddRecentAddress(); };
    s.loadRecentAddresses = [] { userSettings::LoadRecentAddresses(); };
    s.readStoredHtmlFiles = [] {
        return userSettings::ReadSetting(QString::fromLatin1(userSettings::Options), QStringLiteral("HTML Files"),
                                         QString::fromLatin1(userSettings::defaults::HtmlFiles));
    };
    s.writeStoredHtmlFiles = [](const QString &list) {
        userSettings::WriteSetting(QString::fromLatin1(userSettings::Options), QStringLiteral("HTML Files"), list);
    };
    s.startPageExtension = [] { return IndexAdmin().StartPageExtension(); };
    s.startPageRead = [] { return IndexAdmin().StartPageRead(); };
    s.anyLocalFilePages = [] { return indexScans::AnyLocalFilePages(); };
    s.anyPagesWithCredentials = [] { return indexScans::AnyPagesWithCredentials(); };
    s.stripPageCredentials = [] { indexScans::StripPageCredentials(); };
    return s;
}

}  // namespace quill
