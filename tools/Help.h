#pragma once

#include "tools/Command.h"

#include <QString>
#include <memory>
#include <vector>

// The help texts, in the language of the translators installed when they are asked for.
namespace tool {

// lorven-table's own help: the commands, one line each.
QString generalHelp(const std::vector<std::unique_ptr<Command>>& commands);

// A command's help: its usage, what it does, and its options only.
QString commandHelp(const Command& command);

} // namespace tool
