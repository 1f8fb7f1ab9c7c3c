# Sources of src/data.
list(APPEND ZEL_SOURCES
)
