#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace X11CheckedRequests {

// Waits for each checked request's answer and keeps the items whose request succeeded. False when any failed;
// the caller undoes the granted ones, so a set of grabs is had whole or not at all.
template <typename Item>
bool Collect(xcb_connection_t *connection, const std::vector<xcb_void_cookie_t> &cookies,
             const std::vector<Item> &items, std::vector<Item> &granted)
{
    bool allGranted = true;
    for (std::size_t i = 0; i < cookies.size() && i < items.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookies[i])) {
            allGranted = false;
            std::free(error);
        } else {
            granted.push_back(items[i]);
        }
    }
    return allGranted;
}

}
