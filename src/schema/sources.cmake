# Sources of src/schema.
list(APPEND ZEL_SOURCES
)
