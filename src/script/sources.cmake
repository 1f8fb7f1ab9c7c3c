# Sources of src/script.
list(APPEND ZEL_SOURCES
)
