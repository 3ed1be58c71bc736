#pragma once

#include <functional>

class QAccessibleInterface;

// Visits `root` and the interfaces under it depth first, as a screen reader walks Qt's accessible tree, with each
// one's depth below the root (0 for the root); an invalid interface is passed over with all under it. `visit`
// answers whether to go on into that interface's children.
void WalkAccessible(QAccessibleInterface *root, const std::function<bool(QAccessibleInterface *, int depth)> &visit);
