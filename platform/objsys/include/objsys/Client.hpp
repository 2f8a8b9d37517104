#pragma once

namespace objsys {

/// A calling client of the host; opaque.
class OBSClient;

} // namespace objsys
