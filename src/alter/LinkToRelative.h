// "Convert Absolute URL to Relative URL" without a display: the page addresses of local files,
// an example address split into an absolute section and the rest by a level the arrows move,
// and OK, which writes each address without the absolute section into IndexTable.
#pragma once

#include "settings/Project.h"

#include <QList>
#include <QString>

namespace quill::alter {

class LinkConverterModel {
public:
    struct Row {
        QString original;
        QString converted;
    };

    // Lists the local file addresses of `index` in page order and shows level 0.
    explicit LinkConverterModel(IndexTable &index);

    const QList<Row> &rows() const { return rows_; }
    const QString &exampleUrl() const { return example_; }
    int level() const { return level_; }
    int maxLevel() const { return maxLevel_; }
    // The example cut at the split point: up to and including it, and after it.
    const QString &absoluteSection() const { return absolute_; }
    const QString &rest() const { return rest_; }
    bool leftEnabled = true;
    bool rightEnabled = true;

    void pressLeft();
    void pressRight();
    // Writes every row's converted address into the first page holding its original address,
    // reports the count and returns it. The dialog then closes.
    int pressOk();
    void pressHelp();

    // The split of `url` at `level`: the (level + 1)-th "/" or "\" from the 11th character on.
    // Returns the length of the absolute section (the whole text when there is no such point).
    static qsizetype splitPoint(const QString &url, int level);

private:
    void showSplitPoint();

    IndexTable &index_;
    QList<Row> rows_;
    QString example_;
    QString absolute_;
    QString rest_;
    int level_ = 0;
    int maxLevel_ = 0;
};

}  // namespace quill::alter
