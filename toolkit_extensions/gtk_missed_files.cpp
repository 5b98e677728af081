// placeholder: filled in by its unit's author
