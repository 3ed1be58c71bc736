/*
 * Walks the accessible tree recursively, parent before children; when visit returns false that
 * subtree is skipped, and a null or invalid interface ends its branch.
 */
#include "AccessibleTree.h"

#include <QAccessibleInterface>

namespace {

void Walk(QAccessibleInterface *iface, int depth, const std::function<bool(QAccessibleInterface *, int)> &visit)
{
    if (!iface || !iface->isValid() || !visit(iface, depth))
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), depth + 1, visit);
}

}

void WalkAccessible(QAccessibleInterface *root, const std::function<bool(QAccessibleInterface *, int depth)> &visit)
{
    Walk(root, 0, visit);
}
