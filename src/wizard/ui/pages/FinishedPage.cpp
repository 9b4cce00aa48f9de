// The window's page "10 - Finished": the page size and Save, Preview, View HTML and Save
// Configuration.
#include "wizard/ui/MainWindow.h"

#include "wizard/SearchOutputs.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

QWidget *MainWindow::buildFinishedPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    size_ = label(QString());
    size_->setObjectName(QStringLiteral("w1lbl7"));
    l->addWidget(size_);
    l->addSpacing(12);
    save_ = button(QStringLiteral("Save"), QStringLiteral("cmdSaveXP"));
    preview_ = button(QStringLiteral("Preview"), QStringLiteral("cmdPreviewXP"));
    viewHtml_ = button(QStringLiteral("View HTML"), QStringLiteral("cmdViewHTMLXP"));
    connect(save_, &QPushButton::clicked, this, [this] { saveAction_->setEnabled(true), act([this] { searchOutputs::SaveSearchEngine(showTip); }); });
    connect(preview_, &QPushButton::clicked, this, [this] { act([this] { searchOutputs::PreviewSearchEngine(showTip); }); });
    connect(viewHtml_, &QPushButton::clicked, this, [this] { act(searchOutputs::ViewSearchEngineHTML); });
    const std::array<std::pair<QPushButton *, QString>, 3> rows{
        std::pair{save_, QStringLiteral("Save the search engine to your website's folder.")},
        std::pair{preview_, QStringLiteral("Preview the search engine in your browser.")},
        std::pair{viewHtml_, QStringLiteral("View the HTML code of the search engine.")}};
    auto *grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        rows[i].first->setMinimumWidth(100);
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(label(rows[i].second), i, 1);
    }
    saveConfig_ = toolButton(QStringLiteral("Save Config"), QStringLiteral("cmdSaveConfig"), QString());
    saveConfig_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(saveConfig_, &QToolButton::clicked, this, [this] { act(searchOutputs::SaveConfiguration); });
    saveConfig_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid->addWidget(saveConfig_, 3, 0);
    grid->addWidget(label(QStringLiteral("Save current configuration for later use.")), 3, 1);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    l->addStretch();
    l->addWidget(label(QStringLiteral("Click Restart to create another search engine.")));
    return page;
}

}  // namespace quill
