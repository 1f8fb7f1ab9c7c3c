# Sources of src/query.
list(APPEND ZEL_SOURCES
)
