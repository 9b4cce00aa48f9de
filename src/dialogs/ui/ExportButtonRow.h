// The row at the foot of the export dialogs: the dialog's own first button, then Cancel, which
// closes the dialog, and Help; neither of these two ever takes Enter.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <functional>
#include <utility>

namespace quill {

inline QHBoxLayout *exportButtonRow(QDialog *dialog, QPushButton *first, std::function<void()> help) {
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    auto *helpButton = new QPushButton(QStringLiteral("Help"));
    helpButton->setObjectName(QStringLiteral("cmdHelp"));
    helpButton->setAutoDefault(false);
    for (QPushButton *b : {first, cancel, helpButton}) row->addWidget(b);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(helpButton, &QPushButton::clicked, dialog, std::move(help));
    return row;
}

}  // namespace quill
