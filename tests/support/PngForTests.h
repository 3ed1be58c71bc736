#pragma once

#include <QByteArray>

#include <optional>

// Stands in for the shared image conversion in the clipboard history until that service is merged: the first
// image of the data as PNG, or none. Tests install it with ClipboardHistoryService::SetPictureConverter.
std::optional<QByteArray> PngForTests(const QByteArray &data);
