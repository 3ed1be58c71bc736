#pragma once

#include <QImage>
#include <QString>

// Draws the rail pictures. Each picture is painted from shapes and gradients only, with a random source seeded
// from its name, so the same name always gives the same pixels. The character of each picture sits in its
// centre bands, which are what a rail shows.
namespace RailArt {

constexpr int Side = 1200;

// The picture of that name, Side × Side, opaque; a null image for a name it does not know.
QImage Render(const QString &name);

}
