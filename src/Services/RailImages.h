#pragma once

#include "Services/RailImagePreset.h"

#include <QList>

#include <optional>

// The built-in rail pictures and their files. GUI thread only.
class RailImages
{
public:
    static const QList<RailImagePreset> &All();
    // Exact, case-sensitive; "" finds nothing.
    static std::optional<RailImagePreset> Find(const QString &name);
    // The picture's file among the program's resources, when it exists. Only catalogue entries reach this, so
    // the path is never built from stored text.
    static std::optional<QString> PathFor(const RailImagePreset &preset);
};
