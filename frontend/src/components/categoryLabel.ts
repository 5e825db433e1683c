// How a category is named in pickers and filters: under its parent when the parent is in the same list.

export interface CategoryLike {
  id: number;
  name: string;
  parentId: number | null;
}

export function categoryLabel(category: CategoryLike, list: readonly CategoryLike[]): string {
  if (category.parentId === null) return category.name;
  const parent = list.find((candidate) => candidate.id === category.parentId);
  return parent ? `${parent.name} › ${category.name}` : category.name;
}

export function categoryOptions(list: readonly CategoryLike[]): Array<{ value: number; label: string }> {
  return list.map((category) => ({ value: category.id, label: categoryLabel(category, list) }));
}
