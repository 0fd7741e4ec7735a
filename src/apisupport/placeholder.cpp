// API support module.
