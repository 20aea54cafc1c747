// Placeholder until this part lands; replaced by its implementation.
