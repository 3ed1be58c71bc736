#pragma once

#include "Services/RailGradient.h"

#include <QList>

#include <optional>

// The built-in rail gradients and the gradient to draw for a rail style. GUI thread only.
class RailGradients
{
public:
    // The 50 built-in gradients, every colour at alpha 0.88.
    static const QList<RailGradient> &All();
    // Exact, case-sensitive; "" finds nothing.
    static std::optional<RailGradient> Find(const QString &name);
    // The gradient for a stored or previewed rail style: "Custom" is built afresh from the custom colours (with
    // their own alpha), any other style must be a catalogue name; a flipped gradient keeps its name. None means
    // no gradient.
    static std::optional<RailGradient> Resolve(const QString &style);
};
