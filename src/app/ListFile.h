// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/formats/BoardExport.h"

class QWidget;

namespace quorvane {

// Where and how the main window saves the boards of the last scan.
struct ListFile {
    QString path;
    ExportFormat format = ExportFormat::Csv;
};

// Asks for the file in a save dialog that offers CSV and JSON. The name's extension decides the
// format when it is .csv or .json; otherwise the chosen filter does and its extension is added.
// Nothing when the user cancels.
std::optional<ListFile> AskForListFile(QWidget* parent);

// Writes the boards (received form) in the file's format, replacing the file only once all of
// it is written. The reason, for the user, when it cannot.
std::optional<QString> WriteListFile(const ListFile& file, const std::vector<BoardRecord>& devices);

}  // namespace quorvane
