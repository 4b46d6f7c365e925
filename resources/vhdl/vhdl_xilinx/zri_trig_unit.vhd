--------------------------------------------------------------------------------
-- zri_trig_unit: the trigger of one capture unit, in its sampling clock.
-- Decodes the first trigger unit of the configuration vector (layout in
-- zri_cfg_math_pkg) and, per sample of the selected group's trigger bits:
--   pattern  every bit with a mask bit equals its value bit, and, when any
--            rise or fall bit is set, one of those bits has that edge;
--   compare  (with c_WITH_COMPARE) the trigger bits as an unsigned number
--            against low (or the range low to high);
--   event    the user event input (when enabled by the user's EventEn and
--            the event mode);
-- combined by the match mode, optionally inverted, optionally counted
-- (the trigger fires on the counter-th occurrence). The trigger output is
-- a one-clock pulse, registered. valid tells whether the sample may be
-- stored: always, or only on a pattern match with storage qualification.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;
use work.zri_cfg_pkg.all;
use work.zri_cfg_math_pkg.all;

entity zri_trig_unit is
   generic (
      g_UNIT : natural := 0
   );
   port (
      clk        : in  std_logic;
      rst        : in  std_logic;  -- restarts the counter (arm)
      cfg        : in  std_logic_vector(cfg_bits(g_UNIT) - 1 downto 0);
      trig_bits  : in  std_logic_vector(trigger_width(g_UNIT) - 1 downto 0);
      event_en   : in  std_logic;
      event_in   : in  std_logic;
      trigger    : out std_logic;
      valid      : out std_logic
   );
end entity zri_trig_unit;

architecture rtl of zri_trig_unit is
   constant T          : natural := trigger_width(g_UNIT);
   constant GS         : natural := group_select_bits(g_UNIT);
   constant WITH_QUAL  : boolean := c_WITH_VALID_EVENT(g_UNIT) /= 0;
   constant WITH_CMP   : boolean := c_WITH_COMPARE(g_UNIT) /= 0;
   constant WITH_CNT   : boolean := c_WITH_EVENT_COUNTER(g_UNIT) /= 0;
   constant CW         : natural := maximum(1, c_EVENT_COUNTER_WIDTH(g_UNIT));

   -- Field offsets
   function qual_bits return natural is
   begin
      if WITH_QUAL then
         return 1;
      end if;
      return 0;
   end function;
   constant O_QUAL     : natural := GS;
   constant O_TRIG     : natural := GS + qual_bits;
   constant O_MASK     : natural := O_TRIG;
   constant O_VALUE    : natural := O_MASK + T;
   constant O_RISE     : natural := O_VALUE + T;
   constant O_FALL     : natural := O_RISE + T;
   constant O_LOW      : natural := O_FALL + T;
   constant O_HIGH     : natural := O_LOW + T;
   constant O_MATCH    : natural := O_HIGH + T;
   constant O_EVENT    : natural := O_MATCH + 2;
   function cmp_bits return natural is
   begin
      if WITH_CMP then
         return 8;
      end if;
      return 0;
   end function;
   constant O_CMP      : natural := O_EVENT + 2;
   constant O_COUNTER  : natural := O_CMP + cmp_bits;
   constant O_CNT_EN   : natural := O_COUNTER + CW;

   signal mask, value, rise, fall : std_logic_vector(T - 1 downto 0);
   signal low, high               : unsigned(T - 1 downto 0);
   signal match_mode, event_mode  : std_logic_vector(1 downto 0);
   signal operator                : std_logic_vector(2 downto 0);
   signal target                  : unsigned(CW - 1 downto 0);
   signal count_enable            : std_logic;
   signal qualify                 : std_logic;

   signal previous     : std_logic_vector(T - 1 downto 0) := (others => '0');
   signal count        : unsigned(CW - 1 downto 0) := (others => '0');
   signal trigger_i    : std_logic := '0';
   signal valid_i      : std_logic := '1';
   signal pattern_hit  : std_logic;
   signal compare_hit  : std_logic;
   signal condition    : std_logic;
begin

   mask         <= field(cfg, O_MASK, T);
   value        <= field(cfg, O_VALUE, T);
   rise         <= field(cfg, O_RISE, T);
   fall         <= field(cfg, O_FALL, T);
   low          <= unsigned(field(cfg, O_LOW, T));
   high         <= unsigned(field(cfg, O_HIGH, T));
   match_mode   <= field(cfg, O_MATCH, 2);
   event_mode   <= field(cfg, O_EVENT, 2);
   operator     <= field(cfg, O_CMP, 3) when WITH_CMP else "000";
   target       <= unsigned(field(cfg, O_COUNTER, CW)) when WITH_CNT else (others => '0');
   count_enable <= field(cfg, O_CNT_EN, 1)(0) when WITH_CNT else '0';
   qualify      <= field(cfg, O_QUAL, 1)(0) when WITH_QUAL else '0';

   p_pattern : process (all)
      variable levels_ok : boolean;
      variable any_edge  : boolean;
      variable edge_seen : boolean;
   begin
      levels_ok := ((trig_bits xor value) and mask) = (T - 1 downto 0 => '0');
      any_edge  := (rise or fall) /= (T - 1 downto 0 => '0');
      edge_seen := ((rise and trig_bits and not previous) or (fall and previous and not trig_bits)) /=
                   (T - 1 downto 0 => '0');
      if levels_ok and (edge_seen or not any_edge) then
         pattern_hit <= '1';
      else
         pattern_hit <= '0';
      end if;
   end process;

   p_compare : process (all)
      variable x   : unsigned(T - 1 downto 0);
      variable hit : boolean;
   begin
      x := unsigned(trig_bits);
      case operator is
         when "000"  => hit := x = low;
         when "001"  => hit := x /= low;
         when "010"  => hit := x < low;
         when "011"  => hit := x <= low;
         when "100"  => hit := x > low;
         when "101"  => hit := x >= low;
         when "110"  => hit := x >= low and x <= high;
         when others => hit := x < low or x > high;
      end case;
      if WITH_CMP and hit then
         compare_hit <= '1';
      else
         compare_hit <= '0';
      end if;
   end process;

   p_condition : process (all)
      variable hit : std_logic;
   begin
      case match_mode is
         when "01"   => hit := pattern_hit;
         when "10"   => hit := compare_hit;
         when "11"   => hit := pattern_hit and compare_hit;
         when others => hit := '0';
      end case;
      if event_mode(0) = '1' and event_en = '1' and event_in = '1' then
         hit := '1';
      end if;
      condition <= hit xor event_mode(1);
   end process;

   p_trigger : process (clk)
   begin
      if rising_edge(clk) then
         previous  <= trig_bits;
         trigger_i <= '0';
         if rst = '1' then
            count <= (others => '0');
         elsif condition = '1' then
            if WITH_CNT and count_enable = '1' then
               -- Fires once, on the target-th occurrence.
               if count + 1 = target then
                  trigger_i <= '1';
               end if;
               if count /= (CW - 1 downto 0 => '1') then
                  count <= count + 1;
               end if;
            else
               trigger_i <= '1';
            end if;
         end if;
         if WITH_QUAL and qualify = '1' then
            valid_i <= pattern_hit;
         else
            valid_i <= '1';
         end if;
      end if;
   end process;

   trigger <= trigger_i;
   valid   <= valid_i;

end architecture rtl;
