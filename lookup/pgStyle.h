#pragma once

// Whether a lookup dialog shows its search panel.
enum pgStyle { pgSingle = 0,
               pgWordSearch = 1 };
