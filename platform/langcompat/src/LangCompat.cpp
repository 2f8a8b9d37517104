// Nothing: the library only has to be there when the product loads.
namespace langcompat {}
