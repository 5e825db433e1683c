// Placeholder until the screen is built.
import { NotYetAvailable } from "../unavailable/NotYetAvailable";

export function FarmPage() {
  return <NotYetAvailable />;
}
export function LivestockPage() {
  return <NotYetAvailable />;
}
export function ActivitiesPage() {
  return <NotYetAvailable />;
}
