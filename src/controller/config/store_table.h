#pragma once
// The application store table of VXPadStores.ini: which display-size image
// stores belong to which application, for the store reservation.
#include <filesystem>
#include <vector>

#include "controller/standby/standby_stores.h"

namespace vx::controller {

// Sections "Application1" .. "Application32", in order, each with "Name"
// and "StoreCount". A row's first store is the sum of the counts of the
// rows before it. A row without a name is empty (first 0, count 0) and adds
// nothing to the sum; a name of 256 characters or more drops the row. A
// name without a valid count gets the count -1, which enters the sum as
// read: the row owns no store, and a following row whose first store falls
// below 0 owns only the stores from 0 on.
std::vector<StoreOwner> ReadStoreTable(const std::filesystem::path& file);
// The table of the first VXPadStores.ini in the configuration folders
// (empty without one).
std::vector<StoreOwner> ReadStoreTable();

}  // namespace vx::controller
