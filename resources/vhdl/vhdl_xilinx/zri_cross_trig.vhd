--------------------------------------------------------------------------------
-- zri_cross_trig: cross-triggering between the capture units of the core
-- and, with c_WITH_CROSS_TRIG_MULTI_IP, with other debug cores. A trigger
-- of any unit (a pulse in its own clock) reaches the link clock, where it
-- drives crossTrig_o for four clocks; that and crossTrig_i (from another
-- core) reach every unit as a one-clock pulse in the unit's clock.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;

entity zri_cross_trig is
   generic (
      g_UNITS  : natural := 1;
      g_ENABLE : natural := 0
   );
   port (
      link_clk      : in  std_logic;
      unit_clks     : in  std_logic_vector(g_UNITS - 1 downto 0);
      unit_triggers : in  std_logic_vector(g_UNITS - 1 downto 0);
      unit_cross    : out std_logic_vector(g_UNITS - 1 downto 0);
      crossTrig_i   : in  std_logic;
      crossTrig_o   : out std_logic
   );
end entity zri_cross_trig;

architecture rtl of zri_cross_trig is
   signal arrived  : std_logic_vector(g_UNITS - 1 downto 0);
   signal stretch  : unsigned(1 downto 0) := (others => '0');
   signal active   : std_logic := '0';
   signal combined : std_logic;
begin

   g_off : if g_ENABLE = 0 generate
      unit_cross  <= (others => '0');
      crossTrig_o <= '0';
   end generate;

   g_on : if g_ENABLE /= 0 generate
      g_in : for i in 0 to g_UNITS - 1 generate
         u_pulse : entity work.zri_cdc_pulse
            port map (unit_clks(i), unit_triggers(i), link_clk, arrived(i));
      end generate;

      p_stretch : process (link_clk)
      begin
         if rising_edge(link_clk) then
            if arrived /= (g_UNITS - 1 downto 0 => '0') then
               stretch <= (others => '1');
               active  <= '1';
            elsif stretch /= 0 then
               stretch <= stretch - 1;
            else
               active <= '0';
            end if;
         end if;
      end process;

      crossTrig_o <= active;
      combined    <= active or crossTrig_i;

      g_out : for i in 0 to g_UNITS - 1 generate
         signal level, previous : std_logic := '0';
      begin
         u_level : entity work.zri_cdc_level port map (unit_clks(i), combined, level);
         p_edge : process (unit_clks(i))
         begin
            if rising_edge(unit_clks(i)) then
               previous <= level;
            end if;
         end process;
         unit_cross(i) <= level and not previous;
      end generate;
   end generate;

end architecture rtl;
