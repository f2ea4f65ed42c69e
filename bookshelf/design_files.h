// The Bookshelf design a user names on the command line: BASE.blocks given
// as itself or as BASE, with BASE.nets and BASE.pl beside it.
#pragma once

#include <optional>
#include <string>

#include "bookshelf/bookshelf.h"

/// A design read from its three files, and the names of two of them.
struct Bookshelf_Input {
  Bookshelf design;
  std::string blocks_file;  // BASE.blocks
  std::string pl_file;      // BASE.pl
};

/// BASE when `input` names a Bookshelf design: `input` is BASE.blocks, or
/// no file while BASE.blocks (BASE = input) is one; "" otherwise (a module
/// file, or nothing).
std::string bookshelf_base(const std::string& input);

/// The design `input` names, read with its soft blocks and with the blocks
/// its .pl fixes kept (read_bookshelf); none when `input` names no
/// Bookshelf design. Throws Read_Error as read_bookshelf does, and on a
/// design without blocks.
std::optional<Bookshelf_Input> read_bookshelf_input(const std::string& input);
