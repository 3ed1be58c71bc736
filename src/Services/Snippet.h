#pragma once

#include <QString>

#include <memory>
#include <vector>

// A text snippet: what the Snippets section lists and pastes.
struct Snippet
{
    QString Name;
    QString Text;
};

// Entries are shared so that removal can go by identity and posted work can outlive a removal.
using SnippetList = std::vector<std::shared_ptr<Snippet>>;
