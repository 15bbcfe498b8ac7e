"""The benchmark runners (one module each) and the report that sets their figures side by side."""
