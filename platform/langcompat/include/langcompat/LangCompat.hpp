#pragma once

// liblangcompat offers no operations: the product only needs it at load time.
