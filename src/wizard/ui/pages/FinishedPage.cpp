// The window's page "10 - Finished": the page size and Save, Preview, View HTML and Save
// Configuration.
#include "wizard/ui/MainWindow.h"

#include "generator/SearchScript.h"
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

namespace {

// The page's summary: the size of the page built, or what the build is doing. It is empty while
// the page is written and gets its lines after, so it keeps from the start the room its longest
// text takes, the size with the notice of a page too large for visitors: the buttons under it
// then stay where they are when it is filled in, and a click on one is not lost to its move.
class SummaryLabel : public QLabel {
public:
    SummaryLabel() {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Its height follows its width from the start, before it is given any text.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    int heightForWidth(int width) const override { return qMax(QLabel::heightForWidth(width), room(width)); }

private:
    // The height the longest summary takes at `width`.
    int room(int width) const {
        static const QString longest = MainController::sizeLabelText(script::SlowPageBytes + 1);
        const QMargins m = contentsMargins();
        const int inner = qMax(1, width - m.left() - m.right() - 2 * margin());
        return fontMetrics().boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, longest).height() +
               m.top() + m.bottom() + 2 * margin();
    }
};

}  // namespace

QWidget *MainWindow::buildFinishedPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    size_ = new SummaryLabel;
    size_->setObjectName(QStringLiteral("w1lbl7"));
    l->addWidget(size_);
    l->addSpacing(12);
    save_ = button(QStringLiteral("Save"), QStringLiteral("cmdSaveXP"));
    preview_ = button(QStringLiteral("Preview"), QStringLiteral("cmdPreviewXP"));
    viewHtml_ = button(QStringLiteral("View HTML"), QStringLiteral("cmdViewHTMLXP"));
    connect(save_, &QPushButton::clicked, this, [this] { saveAction_->setEnabled(true), act([this] { searchOutputs::SaveSearchEngine(showTip); }); });
    connect(preview_, &QPushButton::clicked, this, [this] { act([this] { previewOnce(); }); });
    connect(viewHtml_, &QPushButton::clicked, this, [this] { act([this] { viewHtmlOnce(); }); });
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
