# Sources of src/mysqltypes.
list(APPEND ZEL_SOURCES
)
