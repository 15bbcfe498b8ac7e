# SPDX-License-Identifier: GPL-3.0-or-later
"""The benchmark runners (one module each) and the report that sets their figures side by side."""
