// SPDX-License-Identifier: MIT
#include "app/ListFile.h"

#include <QFileDialog>
#include <QSaveFile>

namespace quorvane {

namespace {

// Lets the user choose where to save the board list, then writes it there. AskForListFile turns
// the dialog's answer into a path and a format, and WriteListFile formats the boards accordingly.
// The filter strings are both shown in the dialog and compared with the chosen filter, so the two
// uses must share these constants.
const char* const CSV_FILTER = "CSV files (*.csv)";
const char* const JSON_FILTER = "JSON files (*.json)";

}  // namespace

std::optional<ListFile> AskForListFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save list"));
    dialog.setObjectName("saveListDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QString::fromLatin1(CSV_FILTER), QString::fromLatin1(JSON_FILTER)});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("boards.csv"));
    // The dialog adds the default suffix to a name typed without one, so it has to follow the
    // filter: "boards" becomes boards.json under the JSON filter.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f == QLatin1String(JSON_FILTER) ? QStringLiteral("json")
                                                                : QStringLiteral("csv"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    ListFile file;
    file.path = dialog.selectedFiles().front();
    // "list.JSON" gives Json even under the CSV filter, while "list.txt" falls through to the
    // filter.
    if (file.path.endsWith(u".json", Qt::CaseInsensitive)) {
        file.format = ExportFormat::Json;
    } else if (file.path.endsWith(u".csv", Qt::CaseInsensitive)) {
        file.format = ExportFormat::Csv;
    } else {
        file.format = dialog.selectedNameFilter() == QLatin1String(JSON_FILTER) ? ExportFormat::Json
                                                                                : ExportFormat::Csv;
    }
    return file;
}

std::optional<QString> WriteListFile(const ListFile& file, const std::vector<BoardRecord>& devices) {
    const std::string text = FormatExport(file.format, devices);
    QSaveFile out(file.path);
    // The order matters: a failed open or a short write skips commit, and without commit QSaveFile
    // leaves an existing target as it was.
    if (out.open(QIODevice::WriteOnly) &&
        out.write(text.data(), static_cast<qint64>(text.size())) ==
            static_cast<qint64>(text.size()) &&
        out.commit()) {
        return std::nullopt;
    }
    return QStringLiteral("The list could not be saved to %1: %2").arg(file.path, out.errorString());
}

}  // namespace quorvane
